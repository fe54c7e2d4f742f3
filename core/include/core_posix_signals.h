#pragma once
// Signal handlers and signal capture on platforms that have POSIX signals.
#include <csetjmp>
#include <functional>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CPOSIXSignals {
 public:
  // The system's own numbering, mapped to the platform's signals by the implementation.
  enum Sig : int {
    kHUP = 1, kINT = 2, kQUIT = 3, kILL = 4, kABRT = 5, kFPE = 6, kSEGV = 7, kPIPE = 8,
    kALRM = 9, kTERM = 10, kUSR1 = 11, kUSR2 = 12, kCHLD = 13, kCONT = 14, kTSTP = 15
  };
  class Impl;

  CPOSIXSignals();
  ~CPOSIXSignals();
  CPOSIXSignals(const CPOSIXSignals&) = delete;
  CPOSIXSignals& operator=(const CPOSIXSignals&) = delete;

  static const char* StringForSignal(Sig sig);
  // The handler is called with the signal when it arrives (on an ordinary thread, not in
  // signal context); it stays installed until this object is destroyed.
  void onSignal(Sig sig, const std::function<void(Sig)>& handler);
  // Runs fn once on the caller's thread; a fault signal with a handler installed, raised by
  // fn on this thread, returns here through the jump buffer.
  void capture(jmp_buf* pJmpBuf, const std::function<void()>& fn);

 private:
  Impl* m_pImpl;
};

}  // namespace tqcore
