#include "core_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "core_abort.h"
#include "core_error.h"

TQ_TRACE_MODULE("core_memory");

namespace tqcore {

namespace {

// Alignments the header can record (its field keeps the low 9 bits).
constexpr uint32_t kMAX_ALIGNMENT = 256;

uint32_t* HeaderOf(void* pAddr) {
  return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pAddr) - CMemory::kHEADER_SIZE);
}

bool HasMarker(void* pAddr) {
  uint32_t marker;
  std::memcpy(&marker, HeaderOf(pAddr), sizeof(marker));
  return marker == CMemory::kMARKER;
}

uint32_t AlignmentOf(void* pAddr) {
  uint32_t alignment;
  std::memcpy(&alignment, HeaderOf(pAddr) + 1, sizeof(alignment));
  return alignment;
}

void* WriteHeader(void* pStart, uint64_t pad, uint32_t alignment) {
  unsigned char* pUser = static_cast<unsigned char*>(pStart) + pad;
  const uint32_t header[2] = {CMemory::kMARKER, alignment & 0x1FFu};
  std::memcpy(pUser - CMemory::kHEADER_SIZE, header, sizeof(header));
  return pUser;
}

// Linux has no aligned allocation "with an offset": an aligned block is allocated with the
// alignment itself and the caller's address placed one alignment unit (at least the header
// size) past its start, so the start is found again from the alignment in the header.
uint64_t AlignedPad(uint32_t alignment) { return alignment < CMemory::kHEADER_SIZE ? CMemory::kHEADER_SIZE : alignment; }

void* AlignedAllocate(uint64_t size, uint32_t alignment) {
  const uint64_t pad = AlignedPad(alignment);
  if (size > std::numeric_limits<uint64_t>::max() - pad) return nullptr;
  void* pStart = nullptr;
  const size_t sysAlignment = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  if (0 != ::posix_memalign(&pStart, sysAlignment, size + pad)) return nullptr;
  return WriteHeader(pStart, pad, alignment);
}

bool IsSupportedAlignment(uint32_t alignment) {
  return alignment <= kMAX_ALIGNMENT && 0 == (alignment & (alignment - 1));
}

}  // namespace

CExpected<void*> CMemory::Get(uint64_t size, uint32_t alignment, const CCoreTrace&, int) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Get");
  if (0 == size) return TQ_ERROR("Cannot request a 0 sized memory block from heap");
  if (0 == alignment) {
    if (size > std::numeric_limits<uint64_t>::max() - kHEADER_SIZE) return TQ_ERROR("Could not allocate memory");
    void* pStart = std::malloc(size + kHEADER_SIZE);
    if (nullptr == pStart) return TQ_ERROR("Could not allocate memory");
    return WriteHeader(pStart, kHEADER_SIZE, 0);
  }
  if (!IsSupportedAlignment(alignment)) return TQ_ERROR("Could not allocate aligned memory");
  void* pUser = AlignedAllocate(size, alignment);
  if (nullptr == pUser) return TQ_ERROR("Could not allocate aligned memory");
  return pUser;
}

CExpected<void*> CMemory::GetZeroed(uint64_t size, const CCoreTrace&, int) {
  TQ_TRACE_SCOPE("tqcore::CMemory::GetZeroed");
  if (0 == size) return TQ_ERROR("Cannot request a 0 sized memory block from heap");
  if (size > std::numeric_limits<uint64_t>::max() - kHEADER_SIZE) return TQ_ERROR("Could not allocate memory");
  void* pStart = std::calloc(1, size + kHEADER_SIZE);
  if (nullptr == pStart) return TQ_ERROR("Could not allocate memory");
  return WriteHeader(pStart, kHEADER_SIZE, 0);
}

CExpected<void*> CMemory::Resize(void* pAddr, uint64_t size, const CCoreTrace&, int) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Resize");
  if (0 == size) return TQ_ERROR("Cannot request a 0 sized memory block from heap");
  if (nullptr == pAddr || !HasMarker(pAddr)) return TQ_ERROR("Memory block has no header");
  const uint32_t alignment = AlignmentOf(pAddr);
  if (0 == alignment) {
    if (size > std::numeric_limits<uint64_t>::max() - kHEADER_SIZE) return TQ_ERROR("Reallocation failed");
    void* pStart = std::realloc(HeaderOf(pAddr), size + kHEADER_SIZE);
    if (nullptr == pStart) return TQ_ERROR("Reallocation failed");
    return static_cast<unsigned char*>(pStart) + kHEADER_SIZE;
  }
  // No aligned reallocation on this platform: a new aligned block takes over the contents.
  const uint64_t pad = AlignedPad(alignment);
  void* pOldStart = static_cast<unsigned char*>(pAddr) - pad;
  void* pNew = AlignedAllocate(size, alignment);
  if (nullptr == pNew) return TQ_ERROR("Reallocation failed");
  const uint64_t oldSize = ::malloc_usable_size(pOldStart) - pad;
  std::memcpy(pNew, pAddr, oldSize < size ? oldSize : size);
  std::free(pOldStart);
  return pNew;
}

void CMemory::Put(void* pAddr) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Put");
  TQ_BUG_IF(nullptr == pAddr, "Cannot free a nullptr");
  if (nullptr == pAddr || !HasMarker(pAddr)) return;
  const uint32_t alignment = AlignmentOf(pAddr);
  std::free(static_cast<unsigned char*>(pAddr) - (0 == alignment ? kHEADER_SIZE : AlignedPad(alignment)));
}

namespace {
// Shared argument checks of Copy and Move; false when the copy must not run.
bool CheckCopyArguments(const CCoreTrace& scope, void* pDst, uint64_t szDstSize, const void* pSrc,
                        uint64_t szSrcCount) {
  TQ_BUG_IF_AT(scope, __LINE__, nullptr == pDst, "Destination pointer shall not be NULL");
  TQ_BUG_IF_AT(scope, __LINE__, nullptr == pSrc, "Source pointer shall not be NULL");
  TQ_BUG_IF_AT(scope, __LINE__, 0 == szDstSize, "Destination size shall not be 0");
  TQ_BUG_IF_AT(scope, __LINE__, 0 == szSrcCount, "Source count shall not be 0");
  return nullptr != pDst && nullptr != pSrc && 0 != szDstSize && 0 != szSrcCount;
}
}  // namespace

void CMemory::Copy(void* pDst, uint64_t szDstSize, const void* pSrc, uint64_t szSrcCount) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Copy");
  if (!CheckCopyArguments(___ct, pDst, szDstSize, pSrc, szSrcCount)) return;
  std::memcpy(pDst, pSrc, szSrcCount < szDstSize ? szSrcCount : szDstSize);
}

void CMemory::Move(void* pDst, uint64_t szDstSize, const void* pSrc, uint64_t szSrcCount) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Move");
  if (!CheckCopyArguments(___ct, pDst, szDstSize, pSrc, szSrcCount)) return;
  std::memmove(pDst, pSrc, szSrcCount < szDstSize ? szSrcCount : szDstSize);
}

void CMemory::Zero(void* pDst, uint64_t szDstSize) {
  TQ_TRACE_SCOPE("tqcore::CMemory::Zero");
  TQ_BUG_IF(nullptr == pDst, "Destination pointer shall not be NULL");
  TQ_BUG_IF(0 == szDstSize, "Destination size shall not be 0");
  if (nullptr != pDst) std::memset(pDst, 0, szDstSize);
}

void CMemory::PSet(void* pDst, unsigned char value, uint64_t szDstSize) {
  TQ_TRACE_SCOPE("tqcore::CMemory::PSet");
  TQ_BUG_IF(nullptr == pDst, "Destination pointer shall not be NULL");
  TQ_BUG_IF(0 == szDstSize, "Destination size shall not be 0");
  if (nullptr != pDst) std::memset(pDst, value, szDstSize);
}

bool CMemory::HaveSameContent(const void* pA, uint64_t szA, const void* pB, uint64_t szB) {
  TQ_TRACE_SCOPE("tqcore::CMemory::HaveSameContent");
  TQ_BUG_IF(nullptr == pA, "Pointer to A memory area is NULL");
  TQ_BUG_IF(nullptr == pB, "Pointer to B memory area is NULL");
  TQ_BUG_IF(0 == szA, "Size of A memory area is 0");
  TQ_BUG_IF(0 == szB, "Size of B memory area is 0");
  if (szA != szB) return false;
  if (nullptr == pA || nullptr == pB) return pA == pB;
  return 0 == std::memcmp(pA, pB, szA);
}

void CMemory::DumpMemoryReport(FILE*) {}

}  // namespace tqcore

void TqCoreEngageMemoryTracking(uint64_t) {}

namespace {
void* TrackNew(uint64_t size, uint32_t alignment) {
  TQ_TRACE_SCOPE("tq_track_new");
  tqcore::CExpected<void*> exp = tqcore::CMemory::Get(size, alignment, ___ct, __LINE__);
  if (exp.isError()) {
    TQ_BUG("exp.isError()", exp.error().message());
    return nullptr;
  }
  return exp.get();
}
}  // namespace

void* tq_track_new(uint64_t size, unsigned char) { return TrackNew(size, 0); }
void* tq_track_new_nothrow(uint64_t size, unsigned char) { return TrackNew(size, 0); }
void* tq_track_new_aligned(uint64_t size, uint64_t alignment, unsigned char) {
  return TrackNew(size, static_cast<uint32_t>(alignment));
}
void* tq_track_new_aligned_nothrow(uint64_t size, uint64_t alignment, unsigned char) {
  return TrackNew(size, static_cast<uint32_t>(alignment));
}
void tq_track_free(void* pAddr, unsigned char) { tqcore::CMemory::Put(pAddr); }
void tq_track_free_aligned(void* pAddr, uint64_t, unsigned char) { tqcore::CMemory::Put(pAddr); }
void tq_track_free_size(void* pAddr, uint64_t, unsigned char) { tqcore::CMemory::Put(pAddr); }
void tq_track_free_size_aligned(void* pAddr, uint64_t, uint64_t, unsigned char) { tqcore::CMemory::Put(pAddr); }
