#pragma once
// A bump allocator: consecutive pieces of one block (caller memory or an own heap block),
// handed out back to back without alignment and taken back all at once. Thread-safe.
#include <cstdint>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CAbstractAllocator {
 public:
  CAbstractAllocator() = default;
  CAbstractAllocator(const CAbstractAllocator&) = default;
  virtual ~CAbstractAllocator();
  CAbstractAllocator& operator=(const CAbstractAllocator&) { return *this; }
  CAbstractAllocator& operator=(CAbstractAllocator&&) { return *this; }
};

class TQCORE_API CStackAllocator : public CAbstractAllocator {
 public:
  // Over caller memory, which stays the caller's.
  CStackAllocator(void* pMem, uint64_t szMemSize);
  // Over an own block of szMemSize bytes; when it cannot be had the allocator is NIL.
  explicit CStackAllocator(uint64_t szMemSize);
  CStackAllocator(const CStackAllocator&) = delete;
  CStackAllocator& operator=(const CStackAllocator&) = delete;
  ~CStackAllocator() override;

  // The start of a piece of n bytes, or null (n 0, NIL allocator, not enough left).
  void* acquire(uint64_t n);
  // Everything handed out becomes available again.
  void release();
  uint64_t used() const;
  uint64_t free() const;
  uint64_t size() const;
  bool isNIL() const;

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqcore
