#pragma once
// The process's hardware-status word: 128 bytes, one per indicator, owned byte by byte by the
// components that show their activity in it. A notification sends bytes 0 to 10 to the peer
// process as the core-link property "hw_proc_stats" ("bytes") of the group "qui".
#include <cstdint>

#include "acc_export.h"

namespace tqacc {

// The word; writers may write bytes 0 to 127 directly (unlocked: their own business).
TQACC_API uint8_t* CoreLinkWordHW();
// Zeroes bytes 0 to size-1; a size above 128 is a bug report and changes nothing.
TQACC_API void CoreLinkWordHWClear(uint64_t size);
// Sets one byte; a position of 128 or more is ignored.
TQACC_API void CoreLinkWordHWSet(uint64_t position, uint8_t value);
// Sends bytes 0 to 10 with the number of earlier notifications as sequence argument.
TQACC_API void CoreLinkNotifyHW();

namespace detail {
// Notifications sent so far (the next notification's sequence argument).
TQACC_API uint32_t CoreLinkNotifyHWCount();
}  // namespace detail

}  // namespace tqacc
