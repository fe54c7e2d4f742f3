// Background threads of the core block until they have work or a deadline they need: an idle
// process that has logged a line (and traces, in the second case) is not woken periodically.
#include <gtest/gtest.h>

#include <string>

#include "tq_test.h"

namespace {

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
  const long n = IdleSwitches(false);
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 5);
}

TEST(IdleThreads, AnIdleProcessIsNotWokenWithTracingOn) {
  const long n = IdleSwitches(true);
  EXPECT_GE(n, 0);
  EXPECT_LT(n, 5);
}
