// POSIX back-end of CSysLog: syslog(3) under the object's identity.
#include <syslog.h>

#include <mutex>

#include "core_abort.h"
#include "core_impl_alloc.h"
#include "core_posix_syslog_impl.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_posix_syslog_impl_posix");

namespace tqcore {

namespace {
// openlog keeps the identity pointer and is process-wide: objects with different
// identities take turns under one lock, and the identity text lives here meanwhile.
std::mutex& SysLogMutex() {
  static std::mutex mutex;
  return mutex;
}
struct SOpenLog {
  bool bOpen = false;
  std::string identity;
};
SOpenLog& OpenLog() {
  static SOpenLog openLog;
  return openLog;
}
}  // namespace

CSysLog::Impl* CSysLog::Impl::Create(CSysLog* pObject, const std::string& identity) {
  TQ_TRACE_SCOPE("tqcore::CSysLog::Impl::Create");
  Impl* pImpl = detail::NewImpl<Impl>(___ct, __LINE__, pObject, identity);
  TQ_BUG_IF(nullptr == pImpl, "Could not allocate IMPL");
  return pImpl;
}

void CSysLog::Impl::Dispose(Impl* pImpl) { detail::DeleteImpl(pImpl); }

CSysLog::Impl::Impl(CSysLog* pObject, const std::string& identity) : m_pObject(pObject), m_identity(identity) {
  TQ_TRACE_SCOPE("tqcore::CSysLog::Impl::Impl");
  TQ_BUG_IF(nullptr == pObject, "Object to implement is NULL");
}

void CSysLog::Impl::log(const std::string& line) {
  TQ_TRACE_SCOPE("tqcore::CSysLog::Impl::log");
  std::lock_guard<std::mutex> lock(SysLogMutex());
  SOpenLog& open = OpenLog();
  if (!open.bOpen || open.identity != m_identity) {
    ::closelog();
    open.identity = m_identity;
    open.bOpen = true;
    // An empty identity leaves the program name in place.
    ::openlog(open.identity.empty() ? nullptr : open.identity.c_str(), LOG_PID, LOG_USER);
  }
  // The line is data, never a format.
  ::syslog(LOG_USER | LOG_INFO, "%s", line.c_str());
}

}  // namespace tqcore
