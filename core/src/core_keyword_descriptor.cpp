#include "core_keyword_descriptor.h"

#include <new>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_keyword_descriptor");

namespace tqcore {

struct CKeywordDescriptor::Impl {
  std::vector<Entry> vInputs;
  std::vector<Entry> vOutputs;
};

CKeywordDescriptor::CKeywordDescriptor() {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::CKeywordDescriptor");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CKeywordDescriptor::CKeywordDescriptor(const CKeywordDescriptor& oth) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::CKeywordDescriptor");
  m_pImpl = (nullptr == oth.m_pImpl) ? new (std::nothrow) Impl() : new (std::nothrow) Impl(*oth.m_pImpl);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CKeywordDescriptor::CKeywordDescriptor(CKeywordDescriptor&& oth) noexcept : m_pImpl(oth.m_pImpl) {
  oth.m_pImpl = nullptr;
}

CKeywordDescriptor& CKeywordDescriptor::operator=(const CKeywordDescriptor& oth) {
  if (this != &oth && nullptr != m_pImpl && nullptr != oth.m_pImpl) *m_pImpl = *oth.m_pImpl;
  return *this;
}

CKeywordDescriptor& CKeywordDescriptor::operator=(CKeywordDescriptor&& oth) noexcept {
  if (this != &oth) {
    delete m_pImpl;
    m_pImpl = oth.m_pImpl;
    oth.m_pImpl = nullptr;
  }
  return *this;
}

CKeywordDescriptor::~CKeywordDescriptor() { delete m_pImpl; }

namespace {
// One entry at the end of a list (inputs and outputs are filled alike).
void Append(std::vector<CKeywordDescriptor::Entry>& list, const std::string& name, std::string&& type,
            const std::string& description, const std::string& field4, const std::string& field5,
            const std::string& field6) {
  list.emplace_back(name, std::move(type), description, field4, field5, field6);
}
}  // namespace

void CKeywordDescriptor::defineInput(const std::string& name, std::string type, const std::string& description,
                                     const std::string& field4, const std::string& field5,
                                     const std::string& field6) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::defineInput");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr != m_pImpl) Append(m_pImpl->vInputs, name, std::move(type), description, field4, field5, field6);
}

void CKeywordDescriptor::defineOutput(const std::string& name, std::string type, const std::string& description,
                                      const std::string& field4, const std::string& field5,
                                      const std::string& field6) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::defineOutput");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr != m_pImpl) Append(m_pImpl->vOutputs, name, std::move(type), description, field4, field5, field6);
}

void CKeywordDescriptor::inputs(std::vector<Entry>& out) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::inputs");
  if (nullptr != m_pImpl) out.insert(out.end(), m_pImpl->vInputs.begin(), m_pImpl->vInputs.end());
}

void CKeywordDescriptor::outputs(std::vector<Entry>& out) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::outputs");
  if (nullptr != m_pImpl) out.insert(out.end(), m_pImpl->vOutputs.begin(), m_pImpl->vOutputs.end());
}

}  // namespace tqcore
