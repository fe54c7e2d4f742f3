#pragma once
#include <cstddef>
#include <cstdint>
#include "core_trace.h"
#include "core_abort.h"

namespace tqcore {

// Fixed array of N elements held in place, with a checked accessor.
template <typename T, size_t N>
class CArray {
 public:
  T& at(size_t szIndex) {
    if (szIndex >= szN) report(szIndex);
    return m_data[szIndex < N ? szIndex : N - 1];
  }
  const T& at(size_t szIndex) const {
    if (szIndex >= szN) report(szIndex);
    return m_data[szIndex < N ? szIndex : N - 1];
  }
  static constexpr size_t size() { return N; }
  static constexpr size_t sizeInBytes() { return N * sizeof(T); }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  template <typename Gen>
  void clear(Gen&& generator) {
    for (size_t i = 0; i < N; ++i) m_data[i] = generator(i);
  }
  template <typename Visitor>
  void forEach(Visitor&& visitor) {
    for (size_t i = 0; i < N; ++i) visitor(i, m_data[i]);
  }

 private:
  static constexpr size_t szN = N;
  [[gnu::noinline, gnu::cold]] static void report(size_t szIndex) {
    TQ_TRACE_MODULE("core_array_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CArray", "at");
    TQ_BUG_IF(szIndex >= szN, "Array out of bounds");
  }
  T m_data[N];
};

}  // namespace tqcore
