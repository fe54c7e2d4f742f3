#include "core_console_sink.h"

#include <cstdio>

namespace tqcore::detail {

void ConsoleErrorLine(const char* text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fflush(stderr);
}

}  // namespace tqcore::detail
