#pragma once
// tqcore::CTypedPool<T, N>: N buffers made once and lent out by id. Each buffer carries its
// index (0 .. N-1) as its id; a ring of N + 1 cells holds the free ids, oldest first, so
// taking and giving back allocate nothing. T is a buffer with id(), setID() and
// allocateZeroed() (CHeapBuffer).
#include <array>
#include <cstdint>
#include <functional>

#include "core_abort.h"
#include "core_expected.h"
#include "core_trace.h"
#include "core_typed_ring_buffer.h"

namespace tqcore {

template <typename T, uint32_t N>
class CTypedPool {
  static_assert(N >= 1, "A pool holds at least one buffer");

 public:
  // Every buffer gets bufferSize zero bytes (fresh from the allocator, not written) and its id,
  // which goes onto the free ring in increasing order.
  explicit CTypedPool(uint64_t bufferSize) {
    TQ_TRACE_MODULE("core_typed_pool_heapbuffer_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CTypedPool", "CTypedPool");
    for (uint64_t i = 0; i < N; ++i) {
      T& buffer = m_aBuffers[i];
      buffer.setID(i);
      CExpected<bool> exp = buffer.allocateZeroed(bufferSize, ___ct, __LINE__);
      if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
      if (m_rbFree.isFull()) {
        TQ_BUG("m_rbFree.isFull()", "No space left on free ring buffer");
        continue;
      }
      m_rbFree.push(i);
      ++m_szFree;
    }
  }
  CTypedPool(const CTypedPool&) = delete;
  CTypedPool& operator=(const CTypedPool&) = delete;

  // The buffer with the oldest free id; none free is a bug report (the result is then buffer 0).
  T& nextBuffer() {
    TQ_TRACE_MODULE("core_typed_pool_heapbuffer_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CTypedPool", "nextBuffer");
    if (m_rbFree.isEmpty()) {
      TQ_BUG("true", "No buffer available");
      return m_aBuffers[0];
    }
    --m_szFree;
    return m_aBuffers[m_rbFree.pop()];
  }
  // Gives the id back; an id of N or more is only logged.
  void release(uint64_t id) {
    TQ_TRACE_MODULE("core_typed_pool_heapbuffer_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CTypedPool", "release");
    if (id >= N) {
      ___ct.logD(nullptr, "%s: INVALID ID: %zu", ___ct.funName(), size_t(id));
      return;
    }
    uint64_t szOK = 0;
    for (const T& buffer : m_aBuffers)
      if (buffer.id() == id) ++szOK;
    if (0 == szOK) {
      TQ_BUG("0 == szOK", "No buffer with that ID");
      return;
    }
    if (m_rbFree.isFull()) return;
    m_rbFree.push(id);
    ++m_szFree;
  }
  bool hasBuffer() const { return !m_rbFree.isEmpty(); }
  // Number of ids on the free ring.
  uint64_t freeCount() const { return m_szFree; }
  // Calls fn on the buffers in id order until it returns false (then true); an empty fn makes
  // no call and gives false.
  bool forEach(const std::function<bool(T&)>& fn) {
    if (!fn) return false;
    for (T& buffer : m_aBuffers)
      if (!fn(buffer)) return true;
    return false;
  }
  static constexpr uint32_t size() { return N; }

 private:
  std::array<T, N> m_aBuffers;
  CTypedRingBuffer<uint64_t, N + 1> m_rbFree;
  uint64_t m_szFree = 0;
};

}  // namespace tqcore
