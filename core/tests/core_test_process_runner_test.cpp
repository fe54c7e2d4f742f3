// The shared test process runner: children that echo large inputs back must not block it.

#include <string>

#include "tq_test.h"

namespace {

TEST(TestProcessRunner, LargeInputsAndOutputsFlowBothWays) {
  // Several times what a pipe holds, in both directions at once.
  std::string input;
  for (int i = 0; i < 200000; ++i) input += std::to_string(i) + "\n";
  const tqtest::SProcessResult r = tqtest::RunProcess({"/bin/cat"}, {}, input);
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(input.size(), r.out.size());
  EXPECT_TRUE(input == r.out);
}

}  // namespace
