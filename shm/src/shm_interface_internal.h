#pragma once
// Library-internal parts of the attachment interface, for the duplex link.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tqshm {

// As tqShmGetByAddress; *fresh tells whether the content is a message taken from the slot by
// this call (false when the same content as before is handed out again).
uint64_t GetByAddressTaking(void* handle, uint64_t address, void* dst, size_t dstSize, bool* fresh);

// Removes the semaphore objects of the given nodes of a file area (its creator does so when it
// removes the area).
void UnlinkAreaSemaphores(const std::string& areaName, const std::vector<std::string>& nodes);

}  // namespace tqshm
