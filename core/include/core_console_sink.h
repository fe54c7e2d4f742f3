#pragma once
// The narrow path by which header templates of the foundation reach the console's error
// output without depending on the console module itself.
#include "core_export.h"

namespace tqcore::detail {
// Writes text and "\n" to the console's error output.
TQCORE_API void ConsoleErrorLine(const char* text);
}  // namespace tqcore::detail
