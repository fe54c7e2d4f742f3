// Session-item factories and the creation of registered items.
#include "qui_session_item_crde.h"

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_modules.h"
#include "qui_service_session_item_factory_manager.h"
#include "qui_service_session_item_registry.h"
#include "qui_session_item.h"

TQQUI_TRACE_MODULE(SessionItemCrde);

namespace tqqui {

CSessionItemFactory::~CSessionItemFactory() = default;

tqcore::CExpected<unsigned> CSessionItemCreator::Create(const char* type, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemCreator::Create");
  if (nullptr == type) {
    TQ_BUG("nullptr == type", "Session item type cannot be NULL");
    return TQ_ERROR("Session item type cannot be NULL");
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& sfm = manager.service<CCSSessionItemFactoryManager>();
  if (!sfm.contains(type)) return TQ_ERROR("Type not found");
  CSessionItemFactory& factory = sfm.factory(type);
  CSessionItem* pItem = factory.create(properties);
  if (nullptr == pItem) return TQ_ERROR("Factory returned NULL");
  auto& reg = manager.service<CCSSessionItemRegistry>();
  pItem->setID(reg.allocateNextID());
  auto added = reg.itemAdd(*pItem);
  if (added.isError()) {
    // Nobody else holds the refused item: it goes back to its factory.
    factory.destroy(pItem);
    return added.error();
  }
  return pItem->id();
}

}  // namespace tqqui
