#include "stream_source.h"

#include <new>

#include "core_trace.h"

TQ_TRACE_MODULE("stream_source");

namespace tqstream {

struct CSource::Impl {
  std::string name;
};

CSource::CSource() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CSource::CSource");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CSource::~CSource() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

std::string CSource::name() const {
  TQ_TRACE_SCOPE("tqstream::CSource::name");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return nullptr == m_pImpl ? std::string() : m_pImpl->name;
}

void CSource::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::CSource::setName");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr != m_pImpl) m_pImpl->name = name;
}

bool CSource::isNIL() const { return type().empty(); }

CSourceNIL::CSourceNIL() = default;
CSourceNIL::~CSourceNIL() = default;
std::string CSourceNIL::type() const { return std::string(); }
tqcore::CProperties CSourceNIL::configuration() { return tqcore::CProperties(); }
tqcore::CExpected<bool> CSourceNIL::setConfiguration(const tqcore::CProperties&) { return false; }

}  // namespace tqstream
