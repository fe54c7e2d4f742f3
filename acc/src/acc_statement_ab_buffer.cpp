#include "acc_service_registry_buffer.h"
#include "acc_statement_ab_slot.h"
#include "core_service_manager.h"

TQ_TRACE_MODULE("acc_statement_ab_buffer");

namespace tqacc {

namespace {
std::pair<tqcore::CBuffer, std::string> BufferOf(const std::string& key, const tqcore::CBuffer& def) {
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSCoreBufferRegistry>();
  const auto id = registry.index(key);
  if (tqcore::CBuffer::kINVALID_ID == id) return {def, key};
  return {tqcore::CBuffer(registry.item(id)), key};
}
}  // namespace

TQACC_STATEMENT_SLOT_GETTERS_DEFINE(tqcore::CBuffer, detail::UnsetSlot::kPRINT_AND_DEFAULT,
                                    BufferOf)

}  // namespace tqacc
