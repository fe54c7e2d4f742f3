#include <signal.h>
#include <syslog.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core_posix_signals.h"
#include "core_posix_syslog.h"
#include "tq_test.h"

// What the core hands to the system log, caught here: this binary's syslog() takes the place
// of the C library's for the core library, so the tests see the text that would reach the log.
namespace {
std::mutex gSysLogLock;
std::vector<std::pair<int, std::string>> gSysLogLines;
}  // namespace

extern "C" __attribute__((visibility("default"))) void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  va_end(args);
  std::lock_guard<std::mutex> lock(gSysLogLock);
  gSysLogLines.emplace_back(priority, std::move(text));
}

namespace {

using tqcore::CPOSIXSignals;

// Waits (bounded) until the flag is set; the handler runs on the dispatcher thread.
bool WaitFor(const std::atomic<int>& flag) {
  for (int i = 0; i < 1000 && 0 == flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag.load() != 0;
}

TEST(CPOSIXSignals, SignalNames) {
  struct Case {
    int sig;
    const char* text;
  } cases[] = {{1, "HUP"}, {4, "ILL"}, {7, "SEGV"}, {10, "TERM"}, {15, "TSTP"}, {0, "?"}, {16, "?"}, {-1, "?"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.text, CPOSIXSignals::StringForSignal(static_cast<CPOSIXSignals::Sig>(c.sig))) << c.sig;
}

TEST(CPOSIXSignals, CaptureRunsTheFunctionOnce) {
  CPOSIXSignals signals;
  jmp_buf jump;
  int calls = 0;
  signals.capture(&jump, [&] { ++calls; });
  EXPECT_EQ(1, calls);
  signals.capture(nullptr, [&] { ++calls; });
  EXPECT_EQ(2, calls);
  signals.capture(&jump, std::function<void()>());  // an empty function is skipped
}

TEST(CPOSIXSignals, HandlerRunsOutsideSignalContext) {
  CPOSIXSignals signals;
  std::atomic<int> received{0};
  std::atomic<bool> onOtherThread{false};
  const auto testThread = std::this_thread::get_id();
  signals.onSignal(CPOSIXSignals::kUSR1, [&](CPOSIXSignals::Sig sig) {
    onOtherThread = std::this_thread::get_id() != testThread;
    received = sig;
  });
  ASSERT_EQ(0, ::raise(SIGUSR1));
  ASSERT_TRUE(WaitFor(received));
  EXPECT_EQ(CPOSIXSignals::kUSR1, received.load());
  EXPECT_TRUE(onOtherThread.load());
}

TEST(CPOSIXSignals, FaultInsideCaptureComesBack) {
  CPOSIXSignals signals;
  std::atomic<int> received{0};
  signals.onSignal(CPOSIXSignals::kSEGV, [&](CPOSIXSignals::Sig sig) { received = sig; });
  jmp_buf jump;
  volatile bool finished = false;
  signals.capture(&jump, [&] {
    ::raise(SIGSEGV);
    finished = true;
  });
  EXPECT_FALSE(finished);
  ASSERT_TRUE(WaitFor(received));
  EXPECT_EQ(CPOSIXSignals::kSEGV, received.load());
}

TEST(CSysLog, LinesAreTextNotFormats) {
  {
    std::lock_guard<std::mutex> lock(gSysLogLock);
    gSysLogLines.clear();
  }
  tqcore::CSysLog first("tq-core-tests");
  tqcore::CSysLog second("");
  first.log("probe line %s%s%n");
  second.log("");
  first.log(std::string(5000, 'x'));
  std::lock_guard<std::mutex> lock(gSysLogLock);
  ASSERT_EQ(3u, gSysLogLines.size());
  // Conversion directives such as "%s" are text: they reach the log as written, and nothing is cut.
  EXPECT_EQ("probe line %s%s%n", gSysLogLines[0].second);
  EXPECT_EQ("", gSysLogLines[1].second);
  EXPECT_EQ(std::string(5000, 'x'), gSysLogLines[2].second);
  for (const auto& [priority, text] : gSysLogLines) EXPECT_EQ(LOG_USER | LOG_INFO, priority);
}

}  // namespace
