#pragma once
// The record handed to progress callbacks (buffer copies, parsers).
#include <cstdint>
#include <functional>

namespace tqcore {

struct CProgressInfo {
  uint32_t uStageID = 0;
  uint32_t uStageReserved = 0;
  uint64_t uProgressTotal = 0;  // units requested
  uint64_t uProgressReserved = 0;
  uint64_t uProgressCur = 0;  // units done so far
};

// A callback's result is not used by the buffer copies.
using ProgressFn = std::function<bool(const CProgressInfo&)>;

}  // namespace tqcore
