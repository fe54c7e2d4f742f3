// POSIX back-end of CPOSIXSignals. The installed signal handler only sets a flag and wakes
// a dispatcher thread through a pipe; the callers' handlers run on that thread, never in
// signal context. A fault signal (SEGV, FPE, ILL) raised on a thread inside capture()
// returns to capture() through the jump buffer; elsewhere it ends the process as usual.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "core_abort.h"
#include "core_impl_alloc.h"
#include "core_posix_signals_impl.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_posix_signals_impl_posix");

namespace tqcore {

namespace {

constexpr int kSIG_COUNT = 16;  // the system's numbering, 1 to 15

int PlatformSignal(int sig) {
  static const int kMap[kSIG_COUNT] = {0,       SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGFPE,  SIGSEGV,
                                       SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGCONT, SIGTSTP};
  return (sig >= 1 && sig < kSIG_COUNT) ? kMap[sig] : 0;
}

bool IsFault(int platformSignal) {
  return SIGSEGV == platformSignal || SIGFPE == platformSignal || SIGILL == platformSignal;
}

// Lock-free atomics are safe to set from a signal handler.
std::atomic<int> gPending[kSIG_COUNT];
static_assert(std::atomic<int>::is_always_lock_free);
int gWakePipe[2] = {-1, -1};
thread_local jmp_buf* tlCaptureJump = nullptr;

void OnPlatformSignal(int platformSignal) {
  const int savedErrno = errno;
  for (int sig = 1; sig < kSIG_COUNT; ++sig) {
    if (PlatformSignal(sig) != platformSignal) continue;
    gPending[sig].store(1);
    if (gWakePipe[1] >= 0) {
      const char byte = 1;
      (void)!::write(gWakePipe[1], &byte, 1);
    }
  }
  errno = savedErrno;
  if (IsFault(platformSignal)) {
    if (tlCaptureJump) longjmp(*tlCaptureJump, 1);
    // No way back: let the fault end the process with its default action.
    ::signal(platformSignal, SIG_DFL);
  }
}

struct SEntry {
  CPOSIXSignals::Impl* pOwner = nullptr;
  std::function<void(CPOSIXSignals::Sig)> handler;
  struct sigaction previous {};
};

// Process-wide table of installed handlers and the thread that runs them.
class CDispatcher {
 public:
  static CDispatcher& Get() {
    static CDispatcher dispatcher;
    return dispatcher;
  }

  void install(CPOSIXSignals::Impl* pOwner, int sig, const std::function<void(CPOSIXSignals::Sig)>& handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    start();
    SEntry& entry = m_entries[sig];
    const bool bInstalled = entry.pOwner != nullptr;
    entry.pOwner = pOwner;
    entry.handler = handler;
    if (bInstalled) return;
    struct sigaction action {};
    action.sa_handler = OnPlatformSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NODEFER;
    ::sigaction(PlatformSignal(sig), &action, &entry.previous);
  }

  void removeOwner(CPOSIXSignals::Impl* pOwner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int sig = 1; sig < kSIG_COUNT; ++sig) {
      SEntry& entry = m_entries[sig];
      if (entry.pOwner != pOwner) continue;
      ::sigaction(PlatformSignal(sig), &entry.previous, nullptr);
      entry = SEntry();
    }
  }

  ~CDispatcher() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (int sig = 1; sig < kSIG_COUNT; ++sig)
        if (m_entries[sig].pOwner) ::sigaction(PlatformSignal(sig), &m_entries[sig].previous, nullptr);
    }
    if (m_thread.joinable()) {
      m_stop = true;
      const char byte = 0;
      (void)!::write(gWakePipe[1], &byte, 1);
      m_thread.join();
    }
  }

 private:
  CDispatcher() : m_entries(kSIG_COUNT) {}

  void start() {
    if (m_thread.joinable()) return;
    if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_thread = std::thread([this] { run(); });
  }

  void run() {
    while (!m_stop) {
      struct pollfd pfd {gWakePipe[0], POLLIN, 0};
      if (::poll(&pfd, 1, -1) < 0) continue;
      char bytes[64];
      while (::read(gWakePipe[0], bytes, sizeof(bytes)) > 0) {
      }
      for (int sig = 1; sig < kSIG_COUNT; ++sig) {
        if (0 == gPending[sig].exchange(0)) continue;
        std::function<void(CPOSIXSignals::Sig)> handler;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          handler = m_entries[sig].handler;
        }
        if (handler) handler(static_cast<CPOSIXSignals::Sig>(sig));
      }
    }
  }

  std::mutex m_mutex;
  std::vector<SEntry> m_entries;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

}  // namespace

CPOSIXSignals::Impl* CPOSIXSignals::Impl::Create(CPOSIXSignals* pObject) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::Impl::Create");
  Impl* pImpl = detail::NewImpl<Impl>(___ct, __LINE__, pObject);
  TQ_BUG_IF(nullptr == pImpl, "Could not allocate IMPL");
  return pImpl;
}

void CPOSIXSignals::Impl::Dispose(Impl* pImpl) { detail::DeleteImpl(pImpl); }

CPOSIXSignals::Impl::Impl(CPOSIXSignals* pObject) : m_pObject(pObject) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::Impl::Impl");
  TQ_BUG_IF(nullptr == pObject, "Object to implement is NULL");
}

// Handlers of a destroyed object are removed, so a late signal never calls into freed state.
CPOSIXSignals::Impl::~Impl() { CDispatcher::Get().removeOwner(this); }

void CPOSIXSignals::Impl::capture(jmp_buf* pJmpBuf, const std::function<void()>& fn) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::Impl::capture");
  if (!fn) return;
  if (nullptr == pJmpBuf) {
    fn();
    return;
  }
  jmp_buf* const pOuter = tlCaptureJump;
  if (0 == setjmp(*pJmpBuf)) {
    tlCaptureJump = pJmpBuf;
    fn();
  }
  tlCaptureJump = pOuter;
}

void CPOSIXSignals::Impl::onSignal(CPOSIXSignals::Sig sig, const std::function<void(CPOSIXSignals::Sig)>& handler) {
  TQ_TRACE_SCOPE("tqcore::CPOSIXSignals::Impl::onSignal");
  if (0 == PlatformSignal(static_cast<int>(sig)) || !handler) return;
  CDispatcher::Get().install(this, static_cast<int>(sig), handler);
}

}  // namespace tqcore
