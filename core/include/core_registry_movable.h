#pragma once
// tqcore::CRegistryMovable<T>: an owning map from an item's own id to the item, held by value.
// itemAdd moves the caller's object in (the caller keeps the moved-from state of T); erasing an
// entry or destroying the store destroys the item. The key type is whatever T::id() returns
// (decayed). Callers that share one store between threads hold their own lock around it.
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core_abort.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqcore {

namespace detail {
// One trace-module record for every instance in a module (the core numbers repeated names).
inline CCoreTraceModule& RegistryMovableTraceModule() {
  static CCoreTraceModule s_module("core_registry_movable_inlines", nullptr);
  return s_module;
}
}  // namespace detail

template <typename T>
class CRegistryMovable {
 public:
  using Key = std::decay_t<decltype(std::declval<const T&>().id())>;

  CRegistryMovable() = default;
  CRegistryMovable(const CRegistryMovable&) = delete;
  CRegistryMovable& operator=(const CRegistryMovable&) = delete;

  // Moves item in under item.id(); an id present already fails "Item exists" and leaves item.
  CExpected<bool> itemAdd(T& item) {
    CCoreTraceModule& ___cm = detail::RegistryMovableTraceModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistryMovable", "itemAdd");
    const Key key = item.id();
    if (m_map.find(key) != m_map.end()) return TQ_ERROR("Item exists");
    m_map.emplace(key, std::move(item));
    return true;
  }
  // Erases the entry and so destroys the item; an absent id fails "Item does not exist".
  CExpected<bool> itemRemove(const Key& id) {
    CCoreTraceModule& ___cm = detail::RegistryMovableTraceModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistryMovable", "itemRemove");
    if (m_map.erase(id) == 0) return TQ_ERROR("Item does not exist");
    return true;
  }
  // A copy of the stored item. An absent id is the caller's fault (it checks contains first):
  // the bug report "No item in registry", then a default-made T.
  T item(const Key& id) const {
    CCoreTraceModule& ___cm = detail::RegistryMovableTraceModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistryMovable", "item");
    const auto it = m_map.find(id);
    if (it == m_map.end()) {
      TQ_BUG("0 == m_map.count(id)", "No item in registry");
      return T();
    }
    return it->second;
  }
  // The stored item itself. An absent id: the bug report "No item in registry", then a
  // default-made T of the calling thread (never one of the stored items).
  T& itemRef(const Key& id) {
    CCoreTraceModule& ___cm = detail::RegistryMovableTraceModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistryMovable", "itemRef");
    const auto it = m_map.find(id);
    if (it == m_map.end()) {
      TQ_BUG("0 == m_map.count(id)", "No item in registry");
      static thread_local T s_none;
      s_none = T();
      return s_none;
    }
    return it->second;
  }
  bool contains(const Key& id) const { return m_map.find(id) != m_map.end(); }
  uint64_t count() const { return m_map.size(); }
  // Calls callback per key in the map's order until one returns false (then false); an empty
  // callback or store gives true.
  bool enumerate(const std::function<bool(const Key&)>& callback) const {
    if (!callback) return true;
    for (const auto& entry : m_map)
      if (!callback(entry.first)) return false;
    return true;
  }

 private:
  std::unordered_map<Key, T> m_map;
};

}  // namespace tqcore
