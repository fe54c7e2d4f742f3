#include "acc_image2d_analyzer.h"

#include <new>
#include <utility>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_analyzer");

namespace tqacc {

struct CImage2DAnalyzer::Impl {
  std::string m_strName;
  std::string m_strID;
};

CImage2DAnalyzer::CImage2DAnalyzer() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::CImage2DAnalyzer");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CImage2DAnalyzer::CImage2DAnalyzer(const CImage2DAnalyzer& other) : CImage2DAnalyzer() { *this = other; }

CImage2DAnalyzer::CImage2DAnalyzer(CImage2DAnalyzer&& other) noexcept : m_pImpl(std::exchange(other.m_pImpl, nullptr)) {}

CImage2DAnalyzer& CImage2DAnalyzer::operator=(const CImage2DAnalyzer& other) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::operator=");
  if (this == &other) return *this;
  TQACC_NEEDS_IMPL(*this);
  if (nullptr == other.m_pImpl) {
    TQ_BUG("nullptr == other.m_pImpl", "Implementation is NULL");
    return *this;
  }
  *m_pImpl = *other.m_pImpl;
  return *this;
}

CImage2DAnalyzer& CImage2DAnalyzer::operator=(CImage2DAnalyzer&& other) noexcept {
  if (this == &other) return *this;
  delete m_pImpl;
  m_pImpl = std::exchange(other.m_pImpl, nullptr);
  return *this;
}

CImage2DAnalyzer::~CImage2DAnalyzer() { delete m_pImpl; }

const char* CImage2DAnalyzer::name() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::name");
  TQACC_NEEDS_IMPL("");
  return m_pImpl->m_strName.c_str();
}

std::string CImage2DAnalyzer::id() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::id");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strID;
}

void CImage2DAnalyzer::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setName");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strName = name;
}

void CImage2DAnalyzer::setID(std::string id) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strID = std::move(id);
}

}  // namespace tqacc
