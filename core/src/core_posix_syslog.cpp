#include "core_posix_syslog.h"

#include "core_abort.h"
#include "core_posix_syslog_impl.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_posix_syslog");

namespace tqcore {

CSysLog::CSysLog(const std::string& identity) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CSysLog::CSysLog");
  m_pImpl = Impl::Create(this, identity);
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation object");
}

CSysLog::~CSysLog() { Impl::Dispose(m_pImpl); }

void CSysLog::log(const std::string& line) {
  TQ_TRACE_SCOPE("tqcore::CSysLog::log");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl) m_pImpl->log(line);
}

}  // namespace tqcore
