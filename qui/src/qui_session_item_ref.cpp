// Value handles of session items: every call looks the item up again.
#include "qui_session_item_ref.h"

#include <QModelIndex>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_basic_tree_item.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"
#include "qui_service_session_item_registry.h"
#include "qui_session.h"

TQQUI_TRACE_MODULE(SessionItemRef);

namespace tqqui {

CSessionItemRef::CSessionItemRef() : m_id(CSessionItem::kINVALID_ID) {}

CSessionItemRef::CSessionItemRef(unsigned id) : m_id(id) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::CSessionItemRef");
  TQ_BUG_IF(!CSessionItem::IsValid(id), "Explicit access to invalid id");
}

CSessionItem& CSessionItemRef::resolve() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::resolve");
  if (CSessionItem::IsValid(m_id)) {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    if (manager.exists(CCSSessionItemRegistry::Type())) {
      auto& reg = manager.service<CCSSessionItemRegistry>();
      if (reg.contains(m_id)) return reg.itemByID(m_id);
    }
  }
  return CSessionItemNIL::Instance();
}

CSessionItemRef CSessionItemRef::FromIndex(const QModelIndex& index) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::FromIndex");
  const auto node = static_cast<unsigned>(index.internalId());
  if (!CBasicTreeItem::IsValid(node)) return CSessionItemRef();
  return tqcore::CCoreServiceManager::GetInstance().service<CCSSession>().sessionItemForNode(node);
}

QString CSessionItemRef::PathFromIndex(const QModelIndex& index) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::PathFromIndex");
  const auto node = static_cast<unsigned>(index.internalId());
  if (!CBasicTreeItem::IsValid(node)) return QString();
  auto& reg = tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
  if (!reg.contains(node)) return QString();
  return reg.itemByID(node).path();
}

bool CSessionItemRef::isNIL() const { return !CSessionItem::IsValid(m_id) || resolve().isNIL(); }

unsigned CSessionItemRef::id() const { return resolve().id(); }
QString CSessionItemRef::name() { return resolve().name(); }
QString CSessionItemRef::label() { return resolve().label(); }
QString CSessionItemRef::description() { return resolve().description(); }
QString CSessionItemRef::type() { return resolve().type(); }

QString CSessionItemRef::path() {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::path");
  TQ_BUG_IF(!CSessionItem::IsValid(m_id), "Accessing to a NIL SessionItemRef");
  return resolve().path();
}

QString CSessionItemRef::firstPath() {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::firstPath");
  TQ_BUG_IF(!CSessionItem::IsValid(m_id), "Accessing to a NIL SessionItemRef");
  return resolve().firstPath();
}

QList<QVariant> CSessionItemRef::columnData() {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::columnData");
  TQ_BUG_IF(!CSessionItem::IsValid(m_id), "Accessing to a NIL SessionItemRef");
  return resolve().columnData();
}

void CSessionItemRef::setColumnData(int column, const QVariant& value) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRef::setColumnData");
  CSessionItem& item = resolve();
  if (item.isNIL()) return;
  item.setColumnData(column, value);
  item.notifyChange();
}

CSessionItem::Status CSessionItemRef::status() { return resolve().status(); }
tqcore::CProgressInfo CSessionItemRef::progress() { return resolve().progress(); }

tqcore::CExpected<bool> CSessionItemRef::load(const QString& path,
                                              const std::function<bool(tqcore::CProgressInfo&)>& progress) {
  return resolve().load(path, progress);
}

bool CSessionItemRef::canLoad() const { return resolve().canLoad(); }
bool CSessionItemRef::hasRawData() const { return resolve().hasRawData(); }
void CSessionItemRef::rebuildByStatements(const QStringList& statements) { resolve().rebuildByStatements(statements); }
QStringList CSessionItemRef::serializationStatements() const { return resolve().serializationStatements(); }
void CSessionItemRef::cleanup() { resolve().cleanup(); }

const CSessionItemRawDataReader& CSessionItemRef::rawData(CSessionItemFeature& feature) {
  return resolve().rawData(feature);
}

}  // namespace tqqui
