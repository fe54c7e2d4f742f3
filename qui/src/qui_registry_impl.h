#pragma once
// The state and the operations that the session-item registry and the tree-item registry share:
// an id counter, the live items and the items taken out of use, both ordered by id. Each
// registry's operation opens its own trace scope and passes it in, so errors and reports name
// the registry's operation.
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "core_trace.h"

namespace tqqui::detail {

// Traits: ItemType, static IsValid(unsigned), kCONTAINS_CONDITION (the condition text of the
// contains check), kEV_ADDED, kEV_REMOVED, kSENDER (the registry's type name).
template <typename Traits>
struct CRegistryImpl {
  using Item = typename Traits::ItemType;
  using Map = std::map<unsigned, Item*>;

  unsigned lastID = 0;
  Map items;
  Map removedItems;

  static void Publish(const char* event) {
    const tqcore::CHeapBuffer empty;
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>().notify(Traits::kSENDER, event, empty);
  }

  unsigned allocateNextID() { return ++lastID; }

  bool contains(unsigned id, const tqcore::CCoreTrace& ___ct) const {
    if (!Traits::IsValid(id)) {
      TQ_BUG(Traits::kCONTAINS_CONDITION, "Could not check existence since ID is not valid");
      return false;
    }
    return items.count(id) != 0;
  }

  Item* itemByID(unsigned id, const tqcore::CCoreTrace& ___ct) const {
    if (!contains(id, ___ct)) {
      TQ_BUG("!contains(idItem)", "Item not in registry");
      return nullptr;
    }
    Item* pItem = items.at(id);
    TQ_BUG_IF_AT(___ct, __LINE__, nullptr == pItem, "Item pointer in registry cannot be NULL");
    return pItem;
  }

  void enumerateItems(const std::function<void(unsigned)>& fn) const {
    if (!fn) return;
    // Ids first: a callee may change the registry while it is called.
    std::vector<unsigned> ids;
    ids.reserve(items.size());
    for (const auto& entry : items) ids.push_back(entry.first);
    for (unsigned id : ids) fn(id);
  }

  void enumerateRemovedItems(const std::function<void(const Item&)>& fn, const tqcore::CCoreTrace& ___ct) const {
    if (!fn) return;
    const Map snapshot = removedItems;
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
      TQ_BUG_IF_AT(___ct, __LINE__, nullptr == it->second, "Pointer cannot be NULL");
      if (it->second != nullptr) fn(*it->second);
    }
  }

  tqcore::CExpected<bool> itemAdd(Item& item, const tqcore::CCoreTrace& ___ct) {
    const unsigned id = item.id();
    if (!Traits::IsValid(id)) return TQ_ERROR("Could not add invalid item");
    if (items.count(id) != 0) return TQ_ERROR("Item already in registry");
    items[id] = &item;
    removedItems.erase(id);
    Publish(Traits::kEV_ADDED);
    return true;
  }

  tqcore::CExpected<bool> itemRemove(unsigned idItem, const tqcore::CCoreTrace& ___ct) {
    if (!Traits::IsValid(idItem)) return TQ_ERROR("Could not remove invalid item");
    if (items.count(idItem) == 0) return TQ_ERROR("Item not in registry");
    if (removedItems.count(idItem) != 0) return TQ_ERROR("Item already removed from registry");
    Item* pItem = items[idItem];
    TQ_BUG_IF_AT(___ct, __LINE__, nullptr == pItem, "Pointer cannot be NULL");
    if (pItem == nullptr) return false;
    TQ_BUG_IF_AT(___ct, __LINE__, pItem->id() != idItem, "Identifier mismatch");
    items.erase(idItem);
    removedItems[idItem] = pItem;
    Publish(Traits::kEV_REMOVED);
    return true;
  }
};

}  // namespace tqqui::detail

// The operations both registries forward to their implementation in the same way, each under
// its own qualified scope name (CLASS is the registry class, NAME its qualified name text).
#define TQQUI_DEFINE_REGISTRY_FORWARDERS(CLASS, ITEM, NAME)                                   \
  bool CLASS::contains(unsigned id) {                                                         \
    TQ_TRACE_SCOPE(NAME "::contains");                                                        \
    TQ_SERVICE_NEED_IMPL(false);                                                              \
    return m_pImpl->contains(id, ___ct);                                                      \
  }                                                                                           \
  uint64_t CLASS::count() const {                                                             \
    TQ_TRACE_SCOPE(NAME "::count");                                                           \
    TQ_SERVICE_NEED_IMPL(0);                                                                  \
    return m_pImpl->items.size();                                                             \
  }                                                                                           \
  ITEM& CLASS::itemByID(unsigned id) {                                                        \
    TQ_TRACE_SCOPE(NAME "::itemByID");                                                        \
    if (nullptr == m_pImpl) {                                                                 \
      TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");                                 \
      std::abort();                                                                           \
    }                                                                                         \
    ITEM* pItem = m_pImpl->itemByID(id, ___ct);                                               \
    /* There is no item to hand out: a handler that returns cannot continue the lookup. */    \
    if (pItem == nullptr) std::abort();                                                       \
    return *pItem;                                                                            \
  }                                                                                           \
  void CLASS::enumerateItems(const std::function<void(unsigned)>& fn) {                       \
    TQ_TRACE_SCOPE(NAME "::enumerateItems");                                                  \
    TQ_SERVICE_NEED_IMPL();                                                                   \
    m_pImpl->enumerateItems(fn);                                                              \
  }                                                                                           \
  void CLASS::enumerateRemovedItems(const std::function<void(const ITEM&)>& fn) {             \
    TQ_TRACE_SCOPE(NAME "::enumerateRemovedItems");                                           \
    TQ_SERVICE_NEED_IMPL();                                                                   \
    m_pImpl->enumerateRemovedItems(fn, ___ct);                                                \
  }                                                                                           \
  unsigned CLASS::allocateNextID() {                                                          \
    TQ_TRACE_SCOPE(NAME "::allocateNextID");                                                  \
    TQ_SERVICE_NEED_IMPL(0u);                                                                 \
    return m_pImpl->allocateNextID();                                                         \
  }                                                                                           \
  tqcore::CExpected<bool> CLASS::itemAdd(ITEM& item) {                                        \
    TQ_TRACE_SCOPE(NAME "::itemAdd");                                                         \
    TQ_SERVICE_NEED_IMPL(false);                                                              \
    return m_pImpl->itemAdd(item, ___ct);                                                     \
  }                                                                                           \
  tqcore::CExpected<bool> CLASS::itemRemove(unsigned id) {                                    \
    TQ_TRACE_SCOPE(NAME "::itemRemove");                                                      \
    TQ_SERVICE_NEED_IMPL(false);                                                              \
    return m_pImpl->itemRemove(id, ___ct);                                                    \
  }
