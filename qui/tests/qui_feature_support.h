#pragma once
// Test doubles of the feature side: an exporter feature, a coordinate converter that keeps the
// base conversions, a provider that hands out copies of the registered prototypes, and a
// fixture that registers the feature and provider registries beside the session services.
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "qui_service_sif_registry.h"
#include "qui_service_sifp_registry.h"
#include "qui_sif_interfaces.h"
#include "qui_test_support.h"

namespace quitest {

// Implements every pure operation of the feature's client and listener parts with no effect.
template <typename Interface>
class CFeatureStub : public Interface {
 public:
  CFeatureStub() : Interface(tqcore::CProperties()) {}
  tqcore::CExpected<bool> clientSetup() override { return true; }
  tqcore::CExpected<bool> clientReset() override { return true; }
  void onStatusChanged(tqqui::SessionItemStatus, tqqui::CSessionItem&) override {}
  tqcore::CExpected<bool> propertySet(const QString&, const QString&, const QVariant&) override { return true; }
  tqcore::CExpected<QVariant> propertyGet(const QString&, const QString&) override { return QVariant(); }
};

inline int gFeaturesMade = 0;

// An exporter that writes nothing; create() counts the copies made.
template <typename Interface>
class CFakeExporter : public CFeatureStub<Interface> {
 public:
  tqqui::CSessionItemFeature* create(const tqcore::CProperties&) override {
    ++gFeaturesMade;
    return new CFakeExporter;
  }
  tqcore::CExpected<bool> exportFile(const QString&, const QList<tqqui::CSessionItemRef>&) override { return true; }
};
using CFakeCSV = CFakeExporter<tqqui::CSIFExportCSV>;
using CFakeTXT = CFakeExporter<tqqui::CSIFExportTXT>;

class CBaseConverter : public CFeatureStub<tqqui::CSIFCoordinateConverter> {
 public:
  tqqui::CSessionItemFeature* create(const tqcore::CProperties&) override { return new CBaseConverter; }
  tqcore::CExpected<bool> build(const tqqui::CSessionItemRef&, tqacc::CCoordConv::Type,
                                const tqcore::CProperties&) override {
    return true;
  }
};

// Serves the listed types for any items (unless told not to) with copies of the registered
// prototypes; "wrongType" hands out the prototype of that type instead.
class CFakeProvider : public tqqui::CSessionItemFeatureProvider {
 public:
  CFakeProvider(QString name, QStringList types) : m_name(std::move(name)), m_types(std::move(types)) {}
  QString name() override { return m_name; }
  QStringList featureTypes() override { return m_types; }
  QStringList enumerateAcquiredFeatures(const QString& type) override {
    QStringList ids;
    for (const auto& [id, entry] : m_instances)
      if (entry.first == type) ids.append(id);
    return ids;
  }
  bool supports(const QString& type, const QList<tqqui::CSessionItemRef>&) override {
    return serving && m_types.contains(type);
  }
  tqqui::CSessionItemFeature* featureAcquire(const QString& type, const QString& id,
                                             const QList<tqqui::CSessionItemRef>&) override {
    auto it = m_instances.find(id);
    if (it != m_instances.end()) return it->second.second.get();
    tqqui::CSessionItemFeature* pMade =
        Create(GetPrototype(wrongType.isEmpty() ? type : wrongType), tqcore::CProperties());
    if (nullptr == pMade) return nullptr;
    m_instances[id] = {type, std::unique_ptr<tqqui::CSessionItemFeature>(pMade)};
    return pMade;
  }
  void featureRelease(const QString& id) override { m_instances.erase(id); }

  using tqqui::CSessionItemFeatureProvider::Create;
  using tqqui::CSessionItemFeatureProvider::GetPrototype;

  bool serving = true;
  QString wrongType;

 private:
  QString m_name;
  QStringList m_types;
  std::map<QString, std::pair<QString, std::unique_ptr<tqqui::CSessionItemFeature>>> m_instances;
};

// Opens the protected statics of the feature base.
struct CFeatureAccess : tqqui::CSessionItemFeature {
  using tqqui::CSessionItemFeature::AcquirePtr;
  using tqqui::CSessionItemFeature::ReleasePtr;
};

class CTestSIFRegistry : public tqqui::CCSSIFRegistry {
 public:
  using tqqui::CCSSIFRegistry::sif;
};

// The session services, then the provider registry and the feature registry (the
// application's order), removed in reverse order.
class CFeatureFixture : public CQuiFixture {
 protected:
  void SetUp() override {
    CQuiFixture::SetUp();
    gFeaturesMade = 0;
    Register(providers);
    Register(prototypes);
  }
  void TearDown() override {
    Unregister(tqqui::CCSSIFRegistry::Type());
    Unregister(tqqui::CCSSIFPRegistry::Type());
    CQuiFixture::TearDown();
  }
  tqqui::CCSSIFPRegistry providers;
  CTestSIFRegistry prototypes;
};

}  // namespace quitest
