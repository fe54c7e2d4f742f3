#pragma once
// Fixed ring of N elements: empty when both indices are equal, full when the write index
// plus one (modulo N) reaches the read index, so it holds at most N - 1 elements.
// push and pop do not check: callers test isFull / isEmpty first.
//
// The cells live inside the object (CInlineRingStorage, zero-filled when constructed) or in a
// zeroed block that the system hands out untouched (COnDemandRingStorage): a large ring then
// costs resident memory only for the pages that items have passed through.
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include "core_export.h"

namespace tqcore {

template <typename T, uint32_t N>
struct CInlineRingStorage {
  T m_data[N]{};
  T* cells() { return m_data; }
  bool isReady() const { return true; }
};

template <typename T, uint32_t N>
class COnDemandRingStorage {
  static_assert(std::is_trivially_copyable_v<T>, "On-demand cells are plain bytes");

 public:
  // A large zeroed block comes from fresh anonymous pages, which the system maps only when
  // they are first touched.
  COnDemandRingStorage() : m_pData(static_cast<T*>(std::calloc(N, sizeof(T)))) {}
  COnDemandRingStorage(const COnDemandRingStorage&) = delete;
  COnDemandRingStorage& operator=(const COnDemandRingStorage&) = delete;
  ~COnDemandRingStorage() { std::free(m_pData); }
  T* cells() { return m_pData; }
  // False when the block could not be had; the owner reports it.
  bool isReady() const { return nullptr != m_pData; }

 private:
  T* m_pData;
};

template <typename T, uint32_t N, typename Storage = CInlineRingStorage<T, N>>
class CTypedRingBuffer {
  static_assert(N >= 2, "A ring needs at least two cells");

 public:
  CTypedRingBuffer() : m_uWrite(0), m_uRead(0) {}

  void push(const T& value) {
    m_storage.cells()[m_uWrite] = value;
    m_uWrite = (m_uWrite + 1) % N;
  }
  T& pop() {
    T& value = m_storage.cells()[m_uRead];
    m_uRead = (m_uRead + 1) % N;
    return value;
  }
  bool isEmpty() const { return m_uWrite == m_uRead; }
  bool isFull() const { return (m_uWrite + 1) % N == m_uRead; }
  // Drops every pending element.
  void clear() { m_uWrite = m_uRead; }
  // The capacity constant N, not the number of pending elements.
  uint32_t size() const { return N; }
  bool isReady() const { return m_storage.isReady(); }

 private:
  Storage m_storage;
  uint32_t m_uWrite;
  uint32_t m_uRead;
};

extern template class TQCORE_API CTypedRingBuffer<char, 8192>;

}  // namespace tqcore
