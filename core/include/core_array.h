#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include "core_trace.h"
#include "core_abort.h"

namespace tqcore {

// Fixed array of N elements held in place, with a checked accessor.
template <typename T, size_t N>
class CArray {
 public:
  // Elements are left as T's default initialisation leaves them (uninitialised for scalars).
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  // Copies the list into elements 0, 1, ...; the rest stay uninitialised. A list longer than N
  // is a bug report; should the handler return, only the first N elements are taken.
  CArray(std::initializer_list<T> list) {
    if (list.size() > szN) reportList();
    size_t i = 0;
    for (const T& value : list) {
      if (i >= N) break;
      m_data[i++] = value;
    }
  }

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
  // Element i becomes generator(i).
  template <typename Gen>
    requires std::is_invocable_v<Gen&, size_t>
  void clear(Gen&& generator) {
    for (size_t i = 0; i < N; ++i) m_data[i] = generator(i);
  }
  // Every element becomes make(), or T's zero value when make is empty.
  void clear(const std::function<T()>& make) {
    for (size_t i = 0; i < N; ++i) m_data[i] = make ? make() : T{};
  }
  // visitor(i, element) for every element.
  template <typename Visitor>
    requires std::is_invocable_v<Visitor&, size_t, T&>
  void forEach(Visitor&& visitor) {
    for (size_t i = 0; i < N; ++i) visitor(i, m_data[i]);
  }
  // fn on elements 0, 1, ... until it answers false: true when it stopped that way, false when
  // it accepted every element or is empty.
  bool forEach(const std::function<bool(T&)>& fn) {
    if (!fn) return false;
    for (size_t i = 0; i < N; ++i) {
      if (!fn(m_data[i])) return true;
    }
    return false;
  }

 private:
  static constexpr size_t szN = N;
  [[gnu::noinline, gnu::cold]] static void report(size_t szIndex) {
    TQ_TRACE_MODULE("core_array_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CArray", "at");
    TQ_BUG_IF(szIndex >= szN, "Array out of bounds");
  }
  [[gnu::noinline, gnu::cold]] static void reportList() {
    TQ_TRACE_MODULE("core_array_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CArray", "CArray");
    TQ_BUG("list.size() > szN", "Array out of bounds");
  }
  T m_data[N];
};

}  // namespace tqcore
