#pragma once
// Runs one of the python3 oracles of acc/tests/oracle with a probe program and its arguments;
// the oracle prints "failures=0" and exits 0 when everything agrees. Skips without python3.
#include <fstream>
#include <string>
#include <vector>

#include "tq_test.h"

#define TQACC_EXPECT_ORACLE_AGREES(script, probe, ...)                                                   \
  do {                                                                                                   \
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";                    \
    std::vector<std::string> tqArgv{"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/acc/tests/oracle/" script, \
                                    tqtest::BinPath(probe), __VA_ARGS__};                                \
    const auto tqResult = tqtest::RunProcess(tqArgv);                                                   \
    EXPECT_EQ(0, tqResult.exitCode) << tqResult.out << tqResult.err;                                     \
    EXPECT_NE(std::string::npos, tqResult.out.find("failures=0")) << tqResult.out;                      \
  } while (0)
