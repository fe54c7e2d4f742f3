#pragma once
// The flat interface of the variable space: attach a process as a node of an area, move
// variables in and out through per-node one-slot mailboxes, and ask about the layout.
// Failures come back as NULL or all ones with a per-thread text (tqShmLastError).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core_error.h"
#include "core_expected.h"
#include "shm_export.h"
#include "shm_info.h"
#include "shm_maker.h"

namespace tqshm {

constexpr uint32_t kSHM_STATUS_INVALID_CRC = 0x10000001u;

// Two 64-bit members; no operation fills or reads it in this release.
struct TQSHM_API SScatterGatherIOItem {
  uint64_t first = 0;
  uint64_t second = 0;
};

TQSHM_API tqcore::CExpected<void*, tqcore::CError> tqShmAddressFromHandle(void* handle, uint64_t* size);
TQSHM_API tqcore::CExpected<bool, tqcore::CError> tqShmGetVariablesForNodeName(
    void* handle, const std::string& nodeName, std::vector<TqShmAddressMapItem>& items);

}  // namespace tqshm

extern "C" {
typedef void (*TqShmEnumerateCallback)(void* handle, const char* name, uint64_t nameLength, const void* data,
                                       uint64_t value);
typedef void (*TqShmWakeupCallback)(void* handle);

TQSHM_API void* tqShmAttach(const char* name, const char* descriptor);
TQSHM_API void* tqShmAttachByFilename(const char* nodeName, const char* path);
TQSHM_API void tqShmDetach(void* handle);
TQSHM_API int tqShmRegisterBuffer(const char* name, const char* descriptor, void* memory, size_t size);
TQSHM_API const char* tqShmLastError();
TQSHM_API uint32_t tqShmStatus(void* handle);
TQSHM_API const char* tqShmStatusToString(uint32_t status);

TQSHM_API uint64_t tqShmGet(void* handle, const char* name, size_t nameSize, void* dst, size_t dstSize, int* writerId);
TQSHM_API uint64_t tqShmSet(void* handle, const char* name, size_t nameSize, const void* src, size_t srcSize);
TQSHM_API uint64_t tqShmGetByAddress(void* handle, uint64_t address, void* dst, size_t dstSize, int* writerId);
TQSHM_API uint64_t tqShmSetByAddress(void* handle, uint64_t address, const void* src, size_t srcSize);
TQSHM_API uint64_t tqShmBulkGet(void* handle, void* dst, size_t dstSize, int* writerId);
TQSHM_API uint64_t tqShmBulkSetByAddress(void* handle, uint64_t nodeId, const void* src, size_t srcSize);
TQSHM_API uint64_t tqShmBulkBroadcast(void* handle, const void* src, size_t srcSize, const char** failedNames,
                                      size_t capacity);
TQSHM_API uint64_t tqShmScatterSet(void* handle, tqshm::SScatterGatherIOItem* items, size_t count);
TQSHM_API uint64_t tqShmGatherGet(void* handle, tqshm::SScatterGatherIOItem* items, size_t count);
TQSHM_API void tqShmRegisterWakeupCallback(void* handle, TqShmWakeupCallback callback);
TQSHM_API int tqShmRequestRealtimeScheduling();

TQSHM_API uint16_t tqShmNodeCount(void* handle);
TQSHM_API const char* tqShmNodeName(void* handle, uint32_t nodeId);
TQSHM_API const char* tqShmThisNodeName(void* handle);
TQSHM_API uint64_t tqShmAddressForNode(void* handle, const char* nodeName);
TQSHM_API uint64_t tqShmAddressForVariable(void* handle, const char* name, uint8_t* type);
TQSHM_API void tqShmEnumerateNodes(void* handle, TqShmEnumerateCallback callback);
TQSHM_API void tqShmEnumerateVariables(void* handle, TqShmEnumerateCallback callback);
TQSHM_API void tqShmDumpReport(void* handle);
}
