#pragma once
// Bounded lock-free queue for any number of producers and consumers: a fixed ring of
// cells, each with its own sequence number. Nothing blocks: a store into a full queue and
// a take from an empty one fail at once and leave waiting, retrying or dropping to the caller.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include "core_abort.h"
#include "core_trace.h"

namespace tqcore {

// T needs a default constructor and assignment; N bytes of padding keep the cell pointer,
// the enqueue position and the dequeue position on separate cache lines.
template <typename T, size_t N = 64>
class CMPMCQueue {
 public:
  explicit CMPMCQueue(uint64_t szNCells) : m_paCells(nullptr), m_szMask(0), m_szNCells(szNCells) {
    // A byte size that overflows fails as the largest size would. It is refused here: the
    // aligned allocator rounds the size up to the alignment, which wraps to a tiny block.
    const bool fits = szNCells <= (std::numeric_limits<size_t>::max() - alignof(Cell)) / sizeof(Cell);
    void* raw = fits ? ::operator new(static_cast<size_t>(szNCells) * sizeof(Cell), std::align_val_t(alignof(Cell)),
                                      std::nothrow)
                     : nullptr;
    if (raw != nullptr) {
      m_paCells = static_cast<Cell*>(raw);
      for (uint64_t i = 0; i < szNCells; ++i) new (&m_paCells[i]) Cell();
    }
    m_szMask = szNCells - 1;
    m_enqueuePos.store(0, std::memory_order_relaxed);
    m_dequeuePos.store(0, std::memory_order_relaxed);
    TQ_TRACE_MODULE("core_mpmc_queue");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CMPMCQueue", "CMPMCQueue");
    // After a report that returns, a queue without cells refuses every store and take.
    if (nullptr == m_paCells) {
      TQ_BUG("nullptr == m_paCells", "Could not allocate");
      return;
    }
    if (!((m_szNCells >= 2) && ((m_szNCells & (m_szNCells - 1)) == 0))) {
      releaseCells();
      TQ_BUG("!((m_szNCells >= 2) && ((m_szNCells & (m_szNCells - 1)) == 0))", "Bug");
      return;
    }
    for (uint64_t i = 0; i < szNCells; ++i) m_paCells[i].sequence.store(i, std::memory_order_relaxed);
  }

  ~CMPMCQueue() { releaseCells(); }

  CMPMCQueue(const CMPMCQueue&) = delete;
  CMPMCQueue& operator=(const CMPMCQueue&) = delete;

  // Stores a copy of the value if a cell is free; false when the queue is full.
  bool tryPush(const T& value) {
    return push([&value](T& slot) { slot = value; });
  }
  // Moves the value in only when a cell is free: on false the caller still holds it.
  bool tryPush(T&& value) {
    return push([&value](T& slot) { slot = std::move(value); });
  }

  // Takes the oldest stored value; false when the queue is empty.
  bool tryPop(T& out) {
    if (m_paCells == nullptr) return false;
    uint64_t pos = m_dequeuePos.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_paCells[pos & m_szMask];
      const uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      const int64_t diff = static_cast<int64_t>(seq - (pos + 1));
      if (diff == 0) {
        if (m_dequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          out = std::move(cell.value);
          cell.value = T();  // the cell keeps no resources of the value
          cell.sequence.store(pos + m_szMask + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = m_dequeuePos.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Cell {
    std::atomic<uint64_t> sequence{0};
    T value{};
  };

  template <typename Assign>
  bool push(Assign&& assign) {
    if (m_paCells == nullptr) return false;
    uint64_t pos = m_enqueuePos.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = m_paCells[pos & m_szMask];
      const uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      const int64_t diff = static_cast<int64_t>(seq - pos);
      if (diff == 0) {
        if (m_enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          assign(cell.value);
          cell.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = m_enqueuePos.load(std::memory_order_relaxed);
      }
    }
  }

  void releaseCells() {
    if (m_paCells == nullptr) return;
    for (uint64_t i = 0; i < m_szNCells; ++i) m_paCells[i].~Cell();
    ::operator delete(m_paCells, std::align_val_t(alignof(Cell)));
    m_paCells = nullptr;
    m_szMask = 0;
  }

  char m_pad0[N];
  Cell* m_paCells;
  uint64_t m_szMask;
  uint64_t m_szNCells;
  char m_pad1[N];
  std::atomic<uint64_t> m_enqueuePos;
  char m_pad2[N];
  std::atomic<uint64_t> m_dequeuePos;
  char m_pad3[N];
};

}  // namespace tqcore
