// The provider registry: the feature providers by name.
#include "qui_service_sifp_registry.h"

#include <new>

#include "core_abort.h"
#include "qui_modules.h"
#include "qui_named_table.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(ServiceSifpRegistry);

namespace tqqui {

TQQUI_NAMED_REGISTRY_COMMON(CCSSIFPRegistry, CSessionItemFeatureProvider)

tqcore::CExpected<bool, tqcore::CError> CCSSIFPRegistry::registerProvider(CSessionItemFeatureProvider& provider) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFPRegistry::registerProvider");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->add(provider.name(), provider, ___ct);
}

tqcore::CExpected<bool, tqcore::CError> CCSSIFPRegistry::unregisterProvider(const QString& name) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFPRegistry::unregisterProvider");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->remove(name, ___ct);
}

}  // namespace tqqui
