#pragma once
// Session item features: capabilities that plug-ins offer for session items (convert
// coordinates, export, view raw data, ...). Code asks for a feature by its type name, an
// instance id of its own choosing and the items it wants to work on; the registered providers
// decide which of them serves the request and hand out the instance. Nobody constructs a
// feature to use it: the providers copy the prototype their plug-in registered.
#include <QList>
#include <QString>
#include <QVariant>

#include "core_abort.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"
#include "qui_export.h"
#include "qui_session_item_observers.h"
#include "qui_session_item_ref.h"

namespace tqqui {

class CSessionItemRawDataReader;

class TQQUI_API CSessionItemFeature : public CSessionItemClient, public CSessionItemStatusListener {
 public:
  ~CSessionItemFeature() override;

  // The feature type name: the qualified name of the feature's interface class.
  virtual QString type() const = 0;
  // One setting of this instance; callers use the group "Format".
  virtual tqcore::CExpected<bool> propertySet(const QString& group, const QString& key, const QVariant& value) = 0;
  virtual tqcore::CExpected<QVariant> propertyGet(const QString& group, const QString& key) = 0;
  // A new instance of the same implementation; providers call it on the prototype.
  virtual CSessionItemFeature* create(const tqcore::CProperties& properties) = 0;

  // Empty until the implementation stores one (nothing in the kit reads it).
  QString id() const;
  // The item's raw-data reader, formatted with this feature's settings.
  const CSessionItemRawDataReader& rawData(CSessionItemRef& item);

  // True when some provider lists an instance (type, id); the id is compared exactly.
  static bool Exists(const QString& type, const QString& id);
  // Whether a provider serves the type for the items; two or more providers that do are the
  // bug report "Multiple providers support feature" (the answer is still true).
  static bool TypeSupportsItems(const QString& type, const QList<CSessionItemRef>& items);
  // False for item 0, without a report.
  static bool TypeSupportsItem(const QString& type, unsigned item);

  // The instance (T::Type, id) for the items: the existing one or a new one. Null, after the
  // bug report "No SIF found with that ID", when no provider serves it; null without a report
  // when the instance found has another type.
  template <typename T>
  static T* Acquire(const QString& id, const QList<CSessionItemRef>& items);
  template <typename T>
  static T* Acquire(const QString& id, unsigned item) {
    return Acquire<T>(id, QList<CSessionItemRef>{CSessionItemRef(item)});
  }
  // Destroys the instance (T::Type, id); the error "Non existing instance" when none is listed.
  template <typename T>
  static tqcore::CExpected<bool> Release(const QString& id) {
    return ReleasePtr(T::Type, id);
  }

 protected:
  // The properties are the concrete feature's business.
  explicit CSessionItemFeature(const tqcore::CProperties& properties);
  void setID(const QString& id);

  // Asks every provider that supports (type, items); more than one answer is the bug report
  // "Multiple providers responses" and the first answer wins.
  static CSessionItemFeature* AcquirePtr(const QString& type, const QString& id, const QList<CSessionItemRef>& items);
  static CSessionItemFeature* AcquirePtr(const QString& type, const QString& id, unsigned item);
  static tqcore::CExpected<bool> ReleasePtr(const QString& type, const QString& id);

 private:
  QString m_id;
};

template <typename T>
T* CSessionItemFeature::Acquire(const QString& id, const QList<CSessionItemRef>& items) {
  // Compiled into each caller: its own trace module, made on first use.
  TQ_TRACE_MODULE("qui_session_item_feature");
  TQ_TRACE_SCOPE("tqqui::CSessionItemFeature::Acquire");
  CSessionItemFeature* pFeature = AcquirePtr(T::Type, id, items);
  if (nullptr == pFeature) {
    TQ_BUG("nullptr == pFeature", "No SIF found with that ID");
    return nullptr;
  }
  if (pFeature->type() != T::Type) return nullptr;
  return static_cast<T*>(pFeature);
}

// Serves feature types for session items; the implementing plug-in registers it with the
// provider registry under name(). Not a QObject.
class TQQUI_API CSessionItemFeatureProvider {
 public:
  virtual ~CSessionItemFeatureProvider();
  virtual QString name() = 0;
  virtual QStringList featureTypes() = 0;
  // Instance ids of the live instances of the type that this provider handed out.
  virtual QStringList enumerateAcquiredFeatures(const QString& type) = 0;
  virtual bool supports(const QString& type, const QList<CSessionItemRef>& items) = 0;
  // The instance with that id, or a new one made from the prototype; null when it cannot serve.
  virtual CSessionItemFeature* featureAcquire(const QString& type, const QString& id,
                                              const QList<CSessionItemRef>& items) = 0;
  virtual void featureRelease(const QString& id) = 0;

 protected:
  // The prototype registered for the type with the feature registry; null when there is none.
  static CSessionItemFeature* GetPrototype(const QString& type);
  // The prototype's create(properties); a null prototype is the bug report "Prototype cannot be NULL".
  static CSessionItemFeature* Create(CSessionItemFeature* prototype, const tqcore::CProperties& properties);
};

// Implemented by browser tabs: opens the feature-backed raw-data viewers for the item at a
// session path, as the properties ask ("wdgText", "wdgTable", "wdgPlot", "wdgPreview",
// "wdgImPlot", "precision").
class TQQUI_API CSIFActivator {
 public:
  virtual ~CSIFActivator();
  virtual tqcore::CExpected<bool> activateSIF(const QString& path, const tqcore::CProperties& properties) = 0;
};

}  // namespace tqqui
