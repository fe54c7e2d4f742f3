#pragma once
// tqcore::CPointerRange<T>: a view of one run of T somebody else owns (one image scan line, for
// example), with a bounds-checked element access. CPointerRange<const T> is the read-only form.
// The default range has no elements.
#include <cstdint>
#include <type_traits>

#include "core_abort.h"
#include "core_trace.h"

namespace tqcore {

template <typename T>
class CPointerRange {
 public:
  CPointerRange() = default;
  CPointerRange(T* pBegin, uint64_t szCount) : m_pBegin(pBegin), m_szCount(nullptr == pBegin ? 0 : szCount) {}

  T* begin() const { return m_pBegin; }
  T* end() const { return m_pBegin + m_szCount; }
  uint64_t size() const { return m_szCount; }
  bool empty() const { return 0 == m_szCount; }

  // An index past the end is the report "Out of range"; should the handler return, the
  // caller gets a zeroed scratch element of this thread, never memory outside the run.
  T& operator[](uint64_t szIndex) const {
    if (szIndex >= m_szCount) return report(szIndex);
    return m_pBegin[szIndex];
  }

 private:
  [[gnu::noinline, gnu::cold]] T& report(uint64_t szIndex) const {
    TQ_TRACE_MODULE("core_pointer_range_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CPointerRange", "operator []");
    const uint64_t szCount = m_szCount;
    TQ_BUG_IF(szIndex >= szCount, "Out of range");
    thread_local std::remove_const_t<T> scratch;
    scratch = std::remove_const_t<T>{};
    return scratch;
  }

  T* m_pBegin = nullptr;
  uint64_t m_szCount = 0;
};

}  // namespace tqcore
