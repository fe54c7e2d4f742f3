// The feature registry: one prototype per feature type name.
#include "qui_service_sif_registry.h"

#include <new>

#include "core_abort.h"
#include "qui_modules.h"
#include "qui_named_table.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(ServiceSifRegistry);

namespace tqqui {

TQQUI_NAMED_REGISTRY_COMMON(CCSSIFRegistry, CSessionItemFeature)

tqcore::CExpected<bool, tqcore::CError> CCSSIFRegistry::registerSIF(CSessionItemFeature& feature) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFRegistry::registerSIF");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->add(feature.type(), feature, ___ct);
}

tqcore::CExpected<bool, tqcore::CError> CCSSIFRegistry::unregisterSIF(const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFRegistry::unregisterSIF");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->remove(type, ___ct);
}

CSessionItemFeature* CCSSIFRegistry::sif(const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFRegistry::sif");
  TQ_SERVICE_NEED_IMPL(nullptr);
  return m_pImpl->find(type);
}

}  // namespace tqqui
