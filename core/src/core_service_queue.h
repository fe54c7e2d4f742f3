#pragma once
// Bounded lock-free multi-producer multi-consumer ring used by the services (log records,
// free record blocks, main-thread tasks): each cell carries a sequence number telling whether
// it is free for the store at a position or holds that store's value.
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace tqcore::detail {

template <typename T>
class CServiceQueue {
 public:
  // cells: a power of two, at least 2 (callers check).
  explicit CServiceQueue(uint64_t cells) : m_mask(cells - 1), m_cells(new Cell[cells]) {
    for (uint64_t i = 0; i < cells; ++i) m_cells[i].seq.store(i, std::memory_order_relaxed);
  }
  CServiceQueue(const CServiceQueue&) = delete;
  CServiceQueue& operator=(const CServiceQueue&) = delete;

  uint64_t cells() const { return m_mask + 1; }

  template <typename U>
  bool tryPush(U&& value) {
    uint64_t pos = m_enqueue.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_cells[pos & m_mask];
      const uint64_t seq = cell.seq.load(std::memory_order_acquire);
      const int64_t diff = static_cast<int64_t>(seq - pos);
      if (diff == 0) {
        if (m_enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value = std::forward<U>(value);
          cell.seq.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = m_enqueue.load(std::memory_order_relaxed);
      }
    }
  }

  bool tryPop(T& out) {
    uint64_t pos = m_dequeue.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_cells[pos & m_mask];
      const uint64_t seq = cell.seq.load(std::memory_order_acquire);
      const int64_t diff = static_cast<int64_t>(seq - (pos + 1));
      if (diff == 0) {
        if (m_dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          out = std::move(cell.value);
          cell.value = T();
          cell.seq.store(pos + m_mask + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = m_dequeue.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Cell {
    std::atomic<uint64_t> seq{0};
    T value{};
  };
  const uint64_t m_mask;
  std::unique_ptr<Cell[]> m_cells;
  alignas(64) std::atomic<uint64_t> m_enqueue{0};
  alignas(64) std::atomic<uint64_t> m_dequeue{0};
};

}  // namespace tqcore::detail
