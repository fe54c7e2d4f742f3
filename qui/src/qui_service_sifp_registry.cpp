// The provider registry: the feature providers by name.
#include "qui_service_sifp_registry.h"

#include <new>

#include "core_abort.h"
#include "qui_modules.h"
#include "qui_named_table.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(ServiceSifpRegistry);

namespace tqqui {

struct CCSSIFPRegistry::Impl : detail::CNamedTable<CSessionItemFeatureProvider> {};

CCSSIFPRegistry::CCSSIFPRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFPRegistry::CCSSIFPRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSSIFPRegistry::~CCSSIFPRegistry() { delete m_pImpl; }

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

uint64_t CCSSIFPRegistry::count() const {
  TQ_TRACE_SCOPE("tqqui::CCSSIFPRegistry::count");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->entries.size();
}

void CCSSIFPRegistry::enumerate(const std::function<void(CSessionItemFeatureProvider&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CCSSIFPRegistry::enumerate");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->enumerate(fn, ___ct);
}

}  // namespace tqqui
