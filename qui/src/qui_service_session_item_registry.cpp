// The session-item registry: live items by id, items waiting to be destroyed, and the
// two-phase collection of unreferenced items.
#include "qui_service_session_item_registry.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "qui_clock.h"
#include "qui_modules.h"
#include "qui_registry_impl.h"
#include "qui_service_session_item_factory_manager.h"
#include "qui_session_item.h"
#include "qui_session_item_crde.h"

TQQUI_TRACE_MODULE(ServiceSessionItemRegistry);

namespace tqqui {

const char* const CCSSessionItemRegistry::kEV_ITEM_ADDED = "CCSSessionItemRegistry::ItmAdd";
const char* const CCSSessionItemRegistry::kEV_ITEM_REMOVED = "CCSSessionItemRegistry::ItmRem";

namespace {
struct SSessionItemTraits {
  using ItemType = CSessionItem;
  static bool IsValid(unsigned id) { return CSessionItem::IsValid(id); }
  static constexpr const char* kCONTAINS_CONDITION = "!CSessionItem::IsValid(idItem)";
  static constexpr const char* kEV_ADDED = "CCSSessionItemRegistry::ItmAdd";
  static constexpr const char* kEV_REMOVED = "CCSSessionItemRegistry::ItmRem";
  static constexpr const char* kSENDER = "tqqui::CCSSessionItemRegistry";
};
}  // namespace

struct CCSSessionItemRegistry::Impl : detail::CRegistryImpl<SSessionItemTraits> {};

CCSSessionItemRegistry::CCSSessionItemRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemRegistry::CCSSessionItemRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSSessionItemRegistry::~CCSSessionItemRegistry() { delete m_pImpl; }

TQQUI_DEFINE_REGISTRY_FORWARDERS(CCSSessionItemRegistry, CSessionItem, "tqqui::CCSSessionItemRegistry")

void CCSSessionItemRegistry::destroy(CSessionItem* pItem) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemRegistry::destroy");
  TQ_SERVICE_NEED_IMPL();
  TQ_BUG_IF(nullptr == pItem, "Pointer to item cannot be NULL");
  if (pItem == nullptr) return;
  const QByteArray baType = pItem->type().toLocal8Bit();
  auto& sfm = tqcore::CCoreServiceManager::GetInstance().service<CCSSessionItemFactoryManager>();
  TQ_BUG_IF(!sfm.contains(baType.constData()), "Type not found");
  if (!sfm.contains(baType.constData())) return;
  CSessionItemFactory& factory = sfm.factory(baType.constData());
  pItem->cleanup();
  factory.destroy(pItem);
}

void CCSSessionItemRegistry::gc() {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemRegistry::gc");
  TQ_SERVICE_NEED_IMPL();
  const uint64_t now = detail::SteadyNowNs();

  // Phase one: the items a previous collection took out of use.
  Impl::Map waiting;
  waiting.swap(m_pImpl->removedItems);
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    TQ_BUG_IF(nullptr == it->second, "Pointer cannot be NULL");
    if (it->second != nullptr) destroy(it->second);
  }

  // Phase two: unreferenced items attached long enough ago wait for the next collection.
  std::vector<unsigned> selected;
  for (auto it = m_pImpl->items.begin(); it != m_pImpl->items.end(); ++it) {
    TQ_BUG_IF(nullptr == it->second, "Pointer cannot be NULL");
    if (it->second == nullptr) continue;
    CSessionItem& item = *it->second;
    if (now - item.attachTimestamp() >= kGC_AGE_NS && item.listenerCount() == 0 && item.clientCount() == 0) {
      selected.push_back(it->first);
    }
  }
  for (unsigned id : selected) {
    auto exp = m_pImpl->itemRemove(id, ___ct);
    if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
  }
}

}  // namespace tqqui
