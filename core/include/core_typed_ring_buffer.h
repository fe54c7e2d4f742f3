#pragma once
// Fixed ring of N elements: empty when both indices are equal, full when the write index
// plus one (modulo N) reaches the read index, so it holds at most N - 1 elements.
// push and pop do not check: callers test isFull / isEmpty first.
#include <cstdint>
#include "core_export.h"

namespace tqcore {

template <typename T, uint32_t N>
class CTypedRingBuffer {
  static_assert(N >= 2, "A ring needs at least two cells");

 public:
  CTypedRingBuffer() : m_data{}, m_uWrite(0), m_uRead(0) {}
  CTypedRingBuffer(const CTypedRingBuffer&) = default;
  CTypedRingBuffer(CTypedRingBuffer&&) = default;
  CTypedRingBuffer& operator=(const CTypedRingBuffer&) = default;
  CTypedRingBuffer& operator=(CTypedRingBuffer&&) = default;

  void push(const T& value) {
    m_data[m_uWrite] = value;
    m_uWrite = (m_uWrite + 1) % N;
  }
  T& pop() {
    T& value = m_data[m_uRead];
    m_uRead = (m_uRead + 1) % N;
    return value;
  }
  bool isEmpty() const { return m_uWrite == m_uRead; }
  bool isFull() const { return (m_uWrite + 1) % N == m_uRead; }
  // Drops every pending element.
  void clear() { m_uWrite = m_uRead; }
  // The capacity constant N, not the number of pending elements.
  uint32_t size() const { return N; }

 private:
  T m_data[N];
  uint32_t m_uWrite;
  uint32_t m_uRead;
};

extern template class TQCORE_API CTypedRingBuffer<char, 8192>;

}  // namespace tqcore
