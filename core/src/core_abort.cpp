#include "core_abort.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "core_format.h"
#include "core_service_os.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_abort");

namespace tqcore {

CAbort* CAbort::m_pAbort = nullptr;
CAbort* CAbort::m_pAbortDefault = nullptr;
CAbort* CAbortFromLambda::m_pAbort = nullptr;

namespace {

std::atomic<int32_t> gExitOnBug{0};
std::atomic<int32_t> gHangOnAbort{0};

[[noreturn]] void HaltThread() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

const char* Safe(const char* s) { return s ? s : ""; }

uint32_t CurrentOsThread() { return static_cast<uint32_t>(::gettid()); }

// Hands the halt over to the main thread through its task scheduler, so that a report
// on a worker stops the whole application at the main thread's next pass.
void HandOverToMainThread() { detail::ScheduleHaltOnMainThread(); }

}  // namespace

CAbort::~CAbort() = default;

void CAbort::exit(int status) { std::exit(status); }

CAbort& CAbort::GetInstance() {
  static CAbortDefault defaultHandler;
  if (m_pAbortDefault == nullptr) m_pAbortDefault = &defaultHandler;
  if (m_pAbort == nullptr) m_pAbort = m_pAbortDefault;
  if (m_pAbort == nullptr) {
    std::fputs("Pointer to Abort object is NULL", stderr);
    std::abort();
  }
  return *m_pAbort;
}

CAbort* CAbort::RegisterAbort(CAbort* handler) {
  CAbort* previous = m_pAbort;
  if (handler != nullptr) m_pAbort = handler;
  return previous;
}

void CAbort::ResetAbort() {
  TQ_TRACE_SCOPE("tqcore::CAbort::ResetAbort");
  if (nullptr == m_pAbortDefault) {
    GetInstance().bug("nullptr == m_pAbort", "Pointer to abort is NULL", __LINE__, ___ct.modName(),
                      Safe(___ct.funName()));
  }
  m_pAbort = m_pAbortDefault;
}

void CAbort::SetShallExitOnBug(bool flag) { gExitOnBug.store(flag ? 1 : 0); }
void CAbort::SetShallHangOnAbort(bool flag) { gHangOnAbort.store(flag ? 1 : 0); }
bool CAbort::ShallExitOnBug() { return gExitOnBug.load() == 1; }
bool CAbort::ShallHangOnAbort() { return gHangOnAbort.load() == 1; }

// ---------------------------------------------------------------- default handler

struct CAbortDefault::Impl {
  char text[2048];
  char title[1024];
  uint64_t pid;
  uint32_t mainThread;
  std::mutex lock;  // one abort report at a time through the shared buffers
};

CAbortDefault::CAbortDefault() : m_pImpl(new (std::nothrow) Impl) {
  if (nullptr == m_pImpl) {
    abort("nullptr == m_pImpl", "", __LINE__, "", "");
    return;
  }
  m_pImpl->pid = CCSOperatingSystem::GetPID();
  m_pImpl->mainThread = CurrentOsThread();
}

CAbortDefault::~CAbortDefault() { delete m_pImpl; }

void CAbortDefault::bug(const char* condition, const char* message, unsigned int line, const char* module,
                        const char* function) {
  const bool isMain = m_pImpl && CurrentOsThread() == m_pImpl->mainThread;
  std::fprintf(stderr, "TqOrvantis - Bug Condition (PID=%zu, THREAD=%s)\n", static_cast<size_t>(m_pImpl ? m_pImpl->pid : 0),
               isMain ? "MAIN" : "NOT-MAIN-THREAD");
  std::fprintf(stderr, "== BUG CONDITION DETECTED == @ %u of %s in %s\n%s\n%s\n", line, Safe(function), Safe(module),
               Safe(condition), Safe(message));
  std::fflush(stderr);
  if (ShallExitOnBug()) exit(-1);
  HaltThread();
}

void CAbortDefault::abort(const char* condition, const char* message, unsigned int line, const char* module,
                          const char* function) {
  {
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    const bool isMain = CurrentOsThread() == m_pImpl->mainThread;
    TqF(m_pImpl->text, sizeof(m_pImpl->text), "== ABORT CONDITION DETECTED == @ %u of %s in %s\n%s\n%s\n", line,
        Safe(function), Safe(module), Safe(condition), Safe(message));
    TqF(m_pImpl->title, sizeof(m_pImpl->title), "TqOrvantis - Abort Condition (PID=%zu, THREAD=%s)",
        static_cast<size_t>(m_pImpl->pid), isMain ? "MAIN" : "NOT-MAIN-THREAD");
    // No message box on this platform: the report goes to standard error and nothing
    // waits for the user.
    std::fprintf(stderr, "%s\n%s\n", m_pImpl->title, m_pImpl->text);
    std::fflush(stderr);
  }
  if (ShallHangOnAbort()) HaltThread();
  exit(-1);
  HaltThread();
}

// ---------------------------------------------------------------- multithread handler

struct CAbortMultithread::Impl {
  uint64_t pid;
  uint32_t mainThread;
};

CAbortMultithread::CAbortMultithread() : m_pImpl(new (std::nothrow) Impl) {
  if (nullptr == m_pImpl) {
    abort("nullptr == m_pImpl", "", __LINE__, "", "");
    return;
  }
  m_pImpl->pid = CCSOperatingSystem::GetPID();
  m_pImpl->mainThread = CurrentOsThread();
}

CAbortMultithread::~CAbortMultithread() { delete m_pImpl; }

void CAbortMultithread::bug(const char* condition, const char* message, unsigned int line, const char* module,
                            const char* function) {
  const uint32_t tid = CurrentOsThread();
  const bool isMain = tid == m_pImpl->mainThread;
  const std::string tidText = std::to_string(tid);
  std::fputs(StringFormat("TqOrvantis - Bug Condition (PID=%llu, THREAD=%s, THREAD-ID=%s)\n",
                          static_cast<unsigned long long>(m_pImpl->pid), isMain ? "MAIN" : "NOT-MAIN-THREAD",
                          tidText.c_str())
                 .c_str(),
             stderr);
  std::fputs(StringFormat("== BUG CONDITION DETECTED == @ %u of %s in %s\n%s\n%s\n", line, Safe(function),
                          Safe(module), Safe(condition), Safe(message))
                 .c_str(),
             stderr);
  std::fflush(stderr);
  if (ShallExitOnBug()) exit(-1);
  if (!isMain) HandOverToMainThread();
  HaltThread();
}

void CAbortMultithread::abort(const char* condition, const char* message, unsigned int line, const char* module,
                              const char* function) {
  const uint32_t tid = CurrentOsThread();
  const bool isMain = tid == m_pImpl->mainThread;
  const std::string tidText = std::to_string(tid);
  const std::string text = StringFormat("== ABORT CONDITION DETECTED == @ %u of %s in %s\n%s\n%s", line,
                                        Safe(function), Safe(module), Safe(condition), Safe(message));
  std::fprintf(stderr, "%s\n", text.c_str());
  const std::string title =
      StringFormat("TqOrvantis - Abort Condition (PID=%llu, THREAD=%s, THREAD-ID=%s)",
                   static_cast<unsigned long long>(m_pImpl->pid), isMain ? "MAIN" : "NOT-MAIN-THREAD", tidText.c_str());
  std::fprintf(stderr, "%s\n", title.c_str());
  std::fflush(stderr);
  if (!ShallHangOnAbort()) exit(-1);
  if (!isMain) HandOverToMainThread();
  HaltThread();
}

// ---------------------------------------------------------------- handler from a function

namespace {
class CAbortLambda final : public CAbort {
 public:
  explicit CAbortLambda(const CAbortFromLambda::Fn& fn) : m_fn(fn) {}
  void bug(const char* condition, const char* message, unsigned int line, const char* module,
           const char* function) override {
    m_fn(condition, message, line, module, function);
  }
  void abort(const char* condition, const char* message, unsigned int line, const char* module,
             const char* function) override {
    m_fn(condition, message, line, module, function);
  }

 private:
  CAbortFromLambda::Fn m_fn;
};
}  // namespace

CAbort& CAbortFromLambda::Make(const Fn& fn) {
  TQ_TRACE_SCOPE("tqcore::CAbortFromLambda::Make");
  delete m_pAbort;
  m_pAbort = new (std::nothrow) CAbortLambda(fn);
  TQ_BUG_IF(nullptr == m_pAbort, "Could not allocate");
  return *m_pAbort;
}

// ---------------------------------------------------------------- formatting

namespace detail {
std::string StringFormatImpl(const char* format, ...) {
  TQ_TRACE_MODULE("core_strings");  // the module of the StringFormat header template
  TQ_TRACE_SCOPE("tqcore::StringFormat");
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy) + 1;
  va_end(copy);
  if (size <= 0) {
    va_end(args);
    TQ_BUG("size <= 0", "Error during formatting");
    return std::string();
  }
  std::string out(static_cast<size_t>(size), '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}
}  // namespace detail

}  // namespace tqcore
