// "analyzer.list": the image analyzers that plug-ins registered.
#include "acc_image2d_analyzer.h"
#include "acc_scripting_engine_keywords.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_scripting_engine.h"
#include "core_abort.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_text_heap.h"

TQ_TRACE_MODULE("acc_scripting_engine_analyzers");

namespace tqacc {

namespace {

tqcore::CExpected<bool> AnalyzerList(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::analyzer.list");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
  registry.enumerate([&](const std::string& id) {
    const CImage2DAnalyzer* pItem = registry.item(id);
    if (nullptr == pItem) {
      TQ_BUG("nullptr == pItem", "Impossible");
      return true;
    }
    char line[512];
    tqcore::cout << tqcore::TqF(line, sizeof(line), "%24s %s\n", id.c_str(), pItem->name());
    return true;
  });
  return true;
}

}  // namespace

void CCSScriptingEngine::keywordRegisterAnalyzers() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterAnalyzers");
  detail::RegisterKeywords(*this, ___ct, {{"analyzer.list", AnalyzerList}},
                           {{"analyzer.list", "List all registered analyzers"}});
}

}  // namespace tqacc
