// The feature base: its instance operations and the statics that walk the feature providers.
#include <QStringList>
#include <vector>

#include "core_abort.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "qui_modules.h"
#include "qui_service_sifp_registry.h"
#include "qui_session_item_feature.h"

TQQUI_TRACE_MODULE(SessionItemFeatures);

namespace tqqui {

namespace {
// Every provider in ascending name order; none when the provider registry is not registered.
void ForEachProvider(const std::function<void(CSessionItemFeatureProvider&)>& fn) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(CCSSIFPRegistry::Type())) return;
  manager.service<CCSSIFPRegistry>().enumerate(fn);
}
}  // namespace

CSessionItemFeature::CSessionItemFeature(const tqcore::CProperties&) {}

CSessionItemFeature::~CSessionItemFeature() = default;

QString CSessionItemFeature::id() const { return m_id; }

void CSessionItemFeature::setID(const QString& id) { m_id = id; }

const CSessionItemRawDataReader& CSessionItemFeature::rawData(CSessionItemRef& item) { return item.rawData(*this); }

CSessionItemFeature* CSessionItemFeature::AcquirePtr(const QString& type, const QString& id,
                                                     const QList<CSessionItemRef>& items) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::AcquirePtr");
  std::vector<CSessionItemFeature*> found;
  ForEachProvider([&](CSessionItemFeatureProvider& provider) {
    if (!provider.supports(type, items)) return;
    CSessionItemFeature* pFeature = provider.featureAcquire(type, id, items);
    if (pFeature != nullptr) found.push_back(pFeature);
  });
  if (found.empty()) return nullptr;
  TQ_BUG_IF(found.size() > 1, "Multiple providers responses");
  return found.front();
}

CSessionItemFeature* CSessionItemFeature::AcquirePtr(const QString& type, const QString& id, unsigned item) {
  return AcquirePtr(type, id, QList<CSessionItemRef>{CSessionItemRef(item)});
}

tqcore::CExpected<bool> CSessionItemFeature::ReleasePtr(const QString& type, const QString& id) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::ReleasePtr");
  bool released = false;
  ForEachProvider([&](CSessionItemFeatureProvider& provider) {
    if (!provider.enumerateAcquiredFeatures(type).contains(id, Qt::CaseSensitive)) return;
    provider.featureRelease(id);
    released = true;
  });
  if (!released) return TQ_ERROR("Non existing instance");
  return true;
}

bool CSessionItemFeature::Exists(const QString& type, const QString& id) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::Exists");
  bool exists = false;
  ForEachProvider([&](CSessionItemFeatureProvider& provider) {
    exists = exists || provider.enumerateAcquiredFeatures(type).contains(id, Qt::CaseSensitive);
  });
  return exists;
}

bool CSessionItemFeature::TypeSupportsItems(const QString& type, const QList<CSessionItemRef>& items) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::TypeSupportsItems");
  QStringList names;
  ForEachProvider([&](CSessionItemFeatureProvider& provider) {
    if (provider.supports(type, items)) names.append(provider.name());
  });
  TQ_BUG_IF(names.size() > 1, "Multiple providers support feature");
  return !names.isEmpty();
}

bool CSessionItemFeature::TypeSupportsItem(const QString& type, unsigned item) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::TypeSupportsItem");
  if (0 == item) return false;
  return TypeSupportsItems(type, QList<CSessionItemRef>{CSessionItemRef(item)});
}

}  // namespace tqqui
