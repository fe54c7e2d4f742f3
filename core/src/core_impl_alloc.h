#pragma once
// Implementation objects of the core's platform facades live in CMemory blocks.
#include <new>
#include <utility>
#include "core_memory.h"

namespace tqcore::detail {

// A new T in a CMemory block, or null when no block can be had.
template <typename T, typename... Args>
T* NewImpl(const CCoreTrace& trace, int line, Args&&... args) {
  static_assert(alignof(T) <= 8, "plain CMemory blocks are 8-byte aligned");
  auto block = CMemory::Get(sizeof(T), 0, trace, line);
  if (block.isError()) {
    (void)block.error();
    return nullptr;
  }
  void* pBlock = block.get();
  try {
    return new (pBlock) T(std::forward<Args>(args)...);
  } catch (...) {
    CMemory::Put(pBlock);
    throw;
  }
}

template <typename T>
void DeleteImpl(T* pImpl) {
  if (nullptr == pImpl) return;
  pImpl->~T();
  CMemory::Put(pImpl);
}

}  // namespace tqcore::detail
