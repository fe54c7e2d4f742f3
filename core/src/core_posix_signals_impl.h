#pragma once
// Platform side of CPOSIXSignals (private to the core library).
#include "core_posix_signals.h"

namespace tqcore {

class CPOSIXSignals::Impl {
 public:
  static Impl* Create(CPOSIXSignals* pObject);
  static void Dispose(Impl* pImpl);
  explicit Impl(CPOSIXSignals* pObject);
  ~Impl();

  void capture(jmp_buf* pJmpBuf, const std::function<void()>& fn);
  void onSignal(CPOSIXSignals::Sig sig, const std::function<void(CPOSIXSignals::Sig)>& handler);

 private:
  CPOSIXSignals* m_pObject;
};

}  // namespace tqcore
