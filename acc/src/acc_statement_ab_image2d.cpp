#include "acc_image2d.h"
#include "acc_service_registry_image2d.h"
#include "acc_statement_ab_slot.h"
#include "core_service_manager.h"

TQ_TRACE_MODULE("acc_statement_ab_image2d");

namespace tqacc {

namespace {
std::pair<CImage2D, std::string> ImageOf(const std::string& key, const CImage2D& def) {
  const auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
  const auto id = registry.index(key);
  if (0 == id) return {def, key};
  return {registry.item(id), key};
}
}  // namespace

TQACC_STATEMENT_SLOT_GETTERS_DEFINE(CImage2D, detail::UnsetSlot::kPRINT_AND_DEFAULT, ImageOf)

}  // namespace tqacc
