#pragma once
// Shared steps of the core's libFuzzer harnesses.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core_abort.h"

namespace tqfuzz {

// Thrown for a report whose condition text the harness expects (see below).
struct SExpectedReport {};

// The one report condition a harness expects, or null; set it only around the call that may
// make that report.
inline const char*& ExpectedReportCondition() {
  static const char* condition = nullptr;
  return condition;
}

// Any other bug report means the harness found a fault: stop at once instead of halting the thread.
inline void InstallStoppingAbortHandler() {
  static tqcore::CAbort& handler = tqcore::CAbortFromLambda::Make(
      [](const char* cond, const char* msg, unsigned int line, const char* mod, const char* fn) {
        const char* expected = ExpectedReportCondition();
        if (expected != nullptr && cond != nullptr && std::string(cond) == expected) throw SExpectedReport{};
        std::fprintf(stderr, "REPORT %s / %s @%u %s %s\n", cond, msg, line, mod, fn);
        std::abort();
      });
  tqcore::CAbort::RegisterAbort(&handler);
}

inline void WriteSeed(const std::string& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace tqfuzz
