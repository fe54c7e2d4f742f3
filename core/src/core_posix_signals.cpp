#include "core_posix_signals.h"

#include "core_abort.h"
#include "core_posix_signals_impl.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_posix_signals");

namespace tqcore {

CPOSIXSignals::CPOSIXSignals() : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::CPOSIXSignals");
  m_pImpl = Impl::Create(this);
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation object");
}

CPOSIXSignals::~CPOSIXSignals() { Impl::Dispose(m_pImpl); }

const char* CPOSIXSignals::StringForSignal(Sig sig) {
  static const char* const kNames[] = {"?",    "HUP",  "INT",  "QUIT", "ILL",  "ABRT", "FPE",  "SEGV",
                                       "PIPE", "ALRM", "TERM", "USR1", "USR2", "CHLD", "CONT", "TSTP"};
  const int index = static_cast<int>(sig);
  return (index >= 1 && index <= 15) ? kNames[index] : "?";
}

void CPOSIXSignals::onSignal(Sig sig, const std::function<void(Sig)>& handler) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::onSignal");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl) m_pImpl->onSignal(sig, handler);
}

void CPOSIXSignals::capture(jmp_buf* pJmpBuf, const std::function<void()>& fn) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::capture");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl) m_pImpl->capture(pJmpBuf, fn);
}

}  // namespace tqcore
