#pragma once
// tqcore::CRegistry<T>: a non-owning map from an item's own id to the item. The owner makes,
// numbers and destroys the items; the registry only indexes them. The key type is whatever
// T::id() returns (decayed).
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqcore {

template <typename T>
class CRegistry {
 public:
  using Key = std::decay_t<decltype(std::declval<const T&>().id())>;

  CRegistry() : m_items(8) { m_items.max_load_factor(1.0f); }
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Stores item under item->id(); an id present already fails "Item exists".
  CExpected<bool> itemAdd(T* item) {
    TQ_TRACE_MODULE("core_registry_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistry", "itemAdd");
    if (!m_items.emplace(item->id(), item).second) return TQ_ERROR("Item exists");
    return true;
  }
  // Drops the entry (the item lives on); an absent id fails "Item does not exist".
  CExpected<bool> itemRemove(const Key& id) {
    TQ_TRACE_MODULE("core_registry_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CRegistry", "itemRemove");
    if (m_items.erase(id) == 0) return TQ_ERROR("Item does not exist");
    return true;
  }
  T* item(const Key& id) const {
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
  }
  bool contains(const Key& id) const { return m_items.find(id) != m_items.end(); }
  uint64_t count() const { return m_items.size(); }
  // Calls callback per key in the map's order until one returns false (then false); an empty
  // callback or registry gives true.
  bool enumerate(const std::function<bool(const Key&)>& callback) const {
    if (!callback) return true;
    for (const auto& entry : m_items)
      if (!callback(entry.first)) return false;
    return true;
  }

 private:
  std::unordered_map<Key, T*> m_items;
};

}  // namespace tqcore
