// The tree-item registry: owner of every node of the session tree, live or removed.
#include "qui_service_basic_tree_item_registry.h"

#include <cstdlib>
#include <new>

#include "qui_basic_tree_item.h"
#include "qui_modules.h"
#include "qui_registry_impl.h"

TQQUI_TRACE_MODULE(ServiceBasicTreeItemRegistry);

namespace tqqui {

const char* const CCSBasicTreeItemRegistry::kEV_ITEM_ADDED = "CCSBasicTreeItemRegistry::ItmAdd";
const char* const CCSBasicTreeItemRegistry::kEV_ITEM_REMOVED = "CCSBasicTreeItemRegistry::ItmRem";

namespace {
struct STreeItemTraits {
  using ItemType = CBasicTreeItem;
  static bool IsValid(unsigned id) { return CBasicTreeItem::IsValid(id); }
  static constexpr const char* kCONTAINS_CONDITION = "!CBasicTreeItem::IsValid(idItem)";
  static constexpr const char* kEV_ADDED = "CCSBasicTreeItemRegistry::ItmAdd";
  static constexpr const char* kEV_REMOVED = "CCSBasicTreeItemRegistry::ItmRem";
  static constexpr const char* kSENDER = "tqqui::CCSBasicTreeItemRegistry";
};
}  // namespace

struct CCSBasicTreeItemRegistry::Impl : detail::CRegistryImpl<STreeItemTraits> {};

CCSBasicTreeItemRegistry::CCSBasicTreeItemRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::CCSBasicTreeItemRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSBasicTreeItemRegistry::~CCSBasicTreeItemRegistry() {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::~CCSBasicTreeItemRegistry");
  if (m_pImpl == nullptr) return;
  // The registry owns its nodes: nothing else deletes them, so they go with it.
  for (auto& entry : m_pImpl->items) delete entry.second;
  for (auto& entry : m_pImpl->removedItems) delete entry.second;
  delete m_pImpl;
}

bool CCSBasicTreeItemRegistry::contains(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::contains");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->contains(id, ___ct);
}

uint64_t CCSBasicTreeItemRegistry::count() const {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::count");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->items.size();
}

CBasicTreeItem& CCSBasicTreeItemRegistry::itemByID(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::itemByID");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();
  }
  CBasicTreeItem* pItem = m_pImpl->itemByID(id, ___ct);
  // There is no node to hand out: a handler that returns cannot continue the lookup.
  if (pItem == nullptr) std::abort();
  return *pItem;
}

void CCSBasicTreeItemRegistry::enumerateItems(const std::function<void(unsigned)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::enumerateItems");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->enumerateItems(fn);
}

void CCSBasicTreeItemRegistry::enumerateRemovedItems(const std::function<void(const CBasicTreeItem&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::enumerateRemovedItems");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->enumerateRemovedItems(fn, ___ct);
}

unsigned CCSBasicTreeItemRegistry::allocateNextID() {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::allocateNextID");
  TQ_SERVICE_NEED_IMPL(CBasicTreeItem::kINVALID_ID);
  return m_pImpl->allocateNextID();
}

tqcore::CExpected<bool> CCSBasicTreeItemRegistry::itemAdd(CBasicTreeItem& item) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::itemAdd");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->itemAdd(item, ___ct);
}

tqcore::CExpected<bool> CCSBasicTreeItemRegistry::itemRemove(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CCSBasicTreeItemRegistry::itemRemove");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->itemRemove(id, ___ct);
}

}  // namespace tqqui
