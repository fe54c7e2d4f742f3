#pragma once
// Shared steps of the property-stream fuzz harnesses.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_properties.h"
#include "core_service_serdes_properties.h"

namespace tqfuzz {

// A bug report means the harness found a fault: stop at once instead of halting the thread.
inline void StopOnReports() {
  static tqcore::CAbort& handler = tqcore::CAbortFromLambda::Make(
      [](const char* cond, const char* msg, unsigned int line, const char* mod, const char* fn) {
        std::fprintf(stderr, "REPORT %s / %s @%u %s %s\n", cond, msg, line, mod, fn);
        std::abort();
      });
  tqcore::CAbort::RegisterAbort(&handler);
}

// Writes the set's stream as a seed file of the corpus folder.
inline void WriteSeed(const std::string& dir, const char* name, const tqcore::CProperties& set) {
  auto n = tqcore::detail::PropertyStreamSize(set);
  std::vector<unsigned char> bytes(n.get());
  tqcore::detail::PropertyStreamWrite(set, bytes.data(), bytes.size()).get();
  std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace tqfuzz
