#include "acc_hd_loader.h"
#include "acc_hd_loader_ref.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_statement_ab_slot.h"
#include "core_service_manager.h"

TQ_TRACE_MODULE("acc_statement_ab_hd_loader");

namespace tqacc {

namespace {
std::pair<CHDLoaderRef, std::string> LoaderOf(const std::string& key, const CHDLoaderRef& def) {
  const auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSHDLoaderRegistry>();
  const auto id = registry.index(key);
  if (0 == id) return {def, key};
  return {CHDLoaderRef(id), key};
}
}  // namespace

TQACC_STATEMENT_SLOT_GETTERS_DEFINE(CHDLoaderRef, detail::UnsetSlot::kCALLERS_DEFAULT,
                                    LoaderOf)

}  // namespace tqacc
