// Background threads of the core block until they have work or a deadline they need: an idle
// process that has logged a line (and traces, in the second case) is not woken periodically.
#include <gtest/gtest.h>

#include <string>

#include "tq_test.h"

namespace {

// ThreadSanitizer's own background thread wakes the process several times a second.
#if defined(__SANITIZE_THREAD__)
#define TQ_SKIP_UNDER_TSAN() GTEST_SKIP() << "ThreadSanitizer's background thread wakes the process"
#else
#define TQ_SKIP_UNDER_TSAN() (void)0
#endif

long IdleSwitches(bool trace) {
  std::vector<std::string> argv = {tqtest::BinPath("tq_core_resource_probe"), "idle",
                                   tqtest::TempDir() + (trace ? "/idle-trace.log" : "/idle.log")};
  if (trace) argv.push_back("trace");
  const tqtest::SProcessResult r = tqtest::RunProcess(argv);
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.exitCode == 0 ? std::stol(r.out) : -1;
}

}  // namespace

TEST(IdleThreads, AnIdleProcessIsNotWokenAfterLogging) {
  TQ_SKIP_UNDER_TSAN();
  const long n = IdleSwitches(false);
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 5);
}

TEST(IdleThreads, AnIdleProcessIsNotWokenWithTracingOn) {
  TQ_SKIP_UNDER_TSAN();
  const long n = IdleSwitches(true);
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 5);
}
