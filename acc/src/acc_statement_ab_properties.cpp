#include "acc_service_registry_properties.h"
#include "acc_statement_ab_slot.h"
#include "core_abort.h"
#include "core_service_manager.h"

TQ_TRACE_MODULE("acc_statement_ab_properties");

namespace tqacc {

namespace {
std::pair<tqcore::CProperties, std::string> PropertiesOf(const std::string& key, const tqcore::CProperties& def) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::PropertiesOf");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSPropertiesRegistry>();
  const auto id = registry.index(key);
  if (0 == id) return {def, key};
  const tqcore::CProperties* pRet = registry.item(id);
  TQ_BUG_IF(nullptr == pRet, "Pointer is NULL");
  if (nullptr == pRet) return {def, key};
  return {*pRet, key};
}
}  // namespace

TQACC_STATEMENT_SLOT_GETTERS_DEFINE(tqcore::CProperties, detail::UnsetSlot::kCALLERS_DEFAULT, PropertiesOf)

}  // namespace tqacc
