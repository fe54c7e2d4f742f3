#pragma once
// The core's single entry point to the process heap: every block carries an 8-byte header
// ("ALGN" marker and alignment) in front of the caller's address. Also raw-memory helpers
// with argument checks and the byte-order conversions.
#include <cstdint>
#include <cstdio>
#include "core_expected.h"
#include "core_export.h"
#include "core_trace.h"

namespace tqcore {

class TQCORE_API CMemory {
 public:
  // Marker of the header, the bytes "ALGN" in memory order.
  static constexpr uint32_t kMARKER = 0x4E474C41u;
  static constexpr uint64_t kHEADER_SIZE = 8;

  CMemory() = delete;
  CMemory& operator=(const CMemory&) { return *this; }
  CMemory& operator=(CMemory&&) { return *this; }

  // A new block of size bytes; alignment 0 for a plain block, else a power of two up to 256.
  static CExpected<void*> Get(uint64_t size, uint32_t alignment, const CCoreTrace& trace, int line);
  // A new plain block of size bytes, all zero. The zeros come from the allocator (fresh pages
  // are not written), so a large idle block costs no resident memory.
  static CExpected<void*> GetZeroed(uint64_t size, const CCoreTrace& trace, int line);
  // Reallocates a block made by Get; the old block stays valid on failure.
  static CExpected<void*> Resize(void* pAddr, uint64_t size, const CCoreTrace& trace, int line);
  // Releases a block made by Get or Resize; an address without the marker is left alone.
  static void Put(void* pAddr);

  static void Copy(void* pDst, uint64_t szDstSize, const void* pSrc, uint64_t szSrcCount);
  static void Move(void* pDst, uint64_t szDstSize, const void* pSrc, uint64_t szSrcCount);
  static void Zero(void* pDst, uint64_t szDstSize);
  static void PSet(void* pDst, unsigned char value, uint64_t szDstSize);
  static bool HaveSameContent(const void* pA, uint64_t szA, const void* pB, uint64_t szB);
  static void DumpMemoryReport(FILE* stream);
};

// The system runs on little-endian hosts only: host and network order always differ.
inline uint16_t U16SwapBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t U32SwapBytes(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
inline uint64_t U64SwapBytes(uint64_t v) {
  return (static_cast<uint64_t>(U32SwapBytes(static_cast<uint32_t>(v))) << 32) |
         U32SwapBytes(static_cast<uint32_t>(v >> 32));
}
inline uint16_t U16Host2NetBO(uint16_t v) { return U16SwapBytes(v); }
inline uint16_t U16Net2HostBO(uint16_t v) { return U16SwapBytes(v); }
inline uint32_t U32Host2NetBO(uint32_t v) { return U32SwapBytes(v); }
inline uint32_t U32Net2HostBO(uint32_t v) { return U32SwapBytes(v); }
inline uint64_t U64Host2NetBO(uint64_t v) { return U64SwapBytes(v); }
inline uint64_t U64Net2HostBO(uint64_t v) { return U64SwapBytes(v); }

}  // namespace tqcore

// C-style allocation entry points; the tag byte is accepted and not used.
TQCORE_API void TqCoreEngageMemoryTracking(uint64_t value);
TQCORE_API void* tq_track_new(uint64_t size, unsigned char tag);
TQCORE_API void* tq_track_new_nothrow(uint64_t size, unsigned char tag);
TQCORE_API void* tq_track_new_aligned(uint64_t size, uint64_t alignment, unsigned char tag);
TQCORE_API void* tq_track_new_aligned_nothrow(uint64_t size, uint64_t alignment, unsigned char tag);
TQCORE_API void tq_track_free(void* pAddr, unsigned char tag);
TQCORE_API void tq_track_free_aligned(void* pAddr, uint64_t alignment, unsigned char tag);
TQCORE_API void tq_track_free_size(void* pAddr, uint64_t size, unsigned char tag);
TQCORE_API void tq_track_free_size_aligned(void* pAddr, uint64_t size, uint64_t alignment, unsigned char tag);
