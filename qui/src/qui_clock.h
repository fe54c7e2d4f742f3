#pragma once
// The kit's monotonic clock in nanoseconds (item timestamps, collection age). Tests replace it
// to place attach times exactly instead of sleeping.
#include <cstdint>

#include "qui_export.h"

namespace tqqui::detail {

TQQUI_API uint64_t SteadyNowNs();
// A null function restores the steady clock.
TQQUI_API void SetSteadyClockForTesting(uint64_t (*fn)());

}  // namespace tqqui::detail
