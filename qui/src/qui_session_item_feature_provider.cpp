// The feature-provider base: the prototype lookup and copy that providers build on.
#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_modules.h"
#include "qui_service_sif_registry.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(SessionItemFeatureProvider);

namespace tqqui {

CSessionItemFeatureProvider::~CSessionItemFeatureProvider() = default;

CSessionItemFeature* CSessionItemFeatureProvider::GetPrototype(const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeatureProvider::GetPrototype");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(CCSSIFRegistry::Type())) return nullptr;
  return manager.service<CCSSIFRegistry>().sif(type);
}

CSessionItemFeature* CSessionItemFeatureProvider::Create(CSessionItemFeature* prototype,
                                                         const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeatureProvider::Create");
  if (nullptr == prototype) {
    TQ_BUG("nullptr == prototype", "Prototype cannot be NULL");
    return nullptr;
  }
  return prototype->create(properties);
}

}  // namespace tqqui
