#include "acc_image2d_analyzer_builder.h"

#include <memory>
#include <new>
#include <utility>

#include "acc_service_image2d_analyzer_registry.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_analyzer_builder");

namespace tqacc {

CImage2DAnalyzerBuilder::CImage2DAnalyzerBuilder() = default;
CImage2DAnalyzerBuilder::~CImage2DAnalyzerBuilder() = default;

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::operator=(const CImage2DAnalyzerBuilder& other) {
  m_analyzer = other.m_analyzer;
  return *this;
}

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::operator=(CImage2DAnalyzerBuilder&& other) {
  m_analyzer = std::move(other.m_analyzer);
  return *this;
}

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::setName(const std::string& name) {
  m_analyzer.setName(name);
  return *this;
}

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::set(PixelType type, const CImage2DAnalyzer::Handler& handler) {
  // The result is left uninspected on purpose: a bad type is the caller's fault and reaches
  // the abort handler as an unhandled error condition.
  m_analyzer.setHandlerForImageType(type, handler);
  return *this;
}

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::onStartUp(const CImage2DAnalyzer::StartUpHandler& handler) {
  m_analyzer.setStartUpHandler(handler);
  return *this;
}

CImage2DAnalyzerBuilder& CImage2DAnalyzerBuilder::onEachThread(const CImage2DAnalyzer::ThreadHook& hook) {
  m_analyzer.setThreadHook(hook);
  return *this;
}

tqcore::CExpected<CImage2DAnalyzer*> CImage2DAnalyzerBuilder::build() {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzerBuilder::build");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
  std::unique_ptr<CImage2DAnalyzer> copy(new (std::nothrow) CImage2DAnalyzer(m_analyzer));
  if (nullptr == copy) return TQ_ERROR("Could not copy Analyzer");
  CImage2DAnalyzer* const pAnalyzer = copy.get();
  auto exp = registry.itemAdd(std::move(copy));
  if (exp.isError()) return exp.error();
  return pAnalyzer;
}

}  // namespace tqacc
