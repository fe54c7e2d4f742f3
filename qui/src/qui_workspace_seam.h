#pragma once
// What the render server's log file name is made of: the process id and the local time as
// "%Y%m%d_%H%M%S". Tests replace both to get a known name.
#include <cstdint>
#include <string>

#include "qui_export.h"

namespace tqqui::detail {

TQQUI_API uint64_t WorkspaceProcessId();
TQQUI_API std::string WorkspaceLocalTime();
// Null functions restore the process's own values.
TQQUI_API void SetWorkspaceStampForTesting(uint64_t (*pid)(), std::string (*localTime)());

}  // namespace tqqui::detail
