#include "core_console_sink.h"

#include "core_console.h"

namespace tqcore::detail {

void ConsoleErrorLine(const char* text) {
  CConsole& console = CConsole::GetInstance();
  console.perr("%s\n", text ? text : "");
  console.flushErr();
}

}  // namespace tqcore::detail
