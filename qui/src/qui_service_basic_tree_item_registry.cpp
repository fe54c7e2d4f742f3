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

TQQUI_DEFINE_REGISTRY_FORWARDERS(CCSBasicTreeItemRegistry, CBasicTreeItem, "tqqui::CCSBasicTreeItemRegistry")

}  // namespace tqqui
