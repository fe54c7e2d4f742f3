// Walks of the session tree from an item: its children, its parent and its named sub-items.
#include "qui_session_item_attributes.h"

#include "core_service_manager.h"
#include "qui_basic_tree_item.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"
#include "qui_session.h"

TQQUI_TRACE_MODULE(SessionItemAttributes);

namespace tqqui {

namespace {
CCSSession& Session() { return tqcore::CCoreServiceManager::GetInstance().service<CCSSession>(); }
CCSBasicTreeItemRegistry& Nodes() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
}
}  // namespace

QList<CSessionItemRef> CAttributes::ChildrenOf(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CAttributes::ChildrenOf");
  QList<CSessionItemRef> children;
  if (!CSessionItem::IsValid(id)) return children;
  CCSSession& session = Session();
  const QStringList paths = session.pathsForSessionItemID(id);
  if (paths.isEmpty()) return children;
  const unsigned node = session.nodeByPath(paths.front());
  if (!CBasicTreeItem::IsValid(node)) return children;
  CBasicTreeItem& item = Nodes().itemByID(node);
  for (int row = 0; row < item.childCount(); ++row) children.append(session.sessionItemForNode(item.child(row)));
  return children;
}

CSessionItemRef CAttributes::Parent(unsigned id, QStringList& paths) {
  TQ_TRACE_SCOPE("tqqui::CAttributes::Parent");
  paths.clear();
  if (!CSessionItem::IsValid(id)) return CSessionItemRef();
  CCSSession& session = Session();
  paths = session.pathsForSessionItemID(id);
  if (paths.isEmpty()) return CSessionItemRef();
  const unsigned node = session.nodeByPath(paths.front());
  if (!CBasicTreeItem::IsValid(node)) return CSessionItemRef();
  return session.sessionItemForNode(Nodes().itemByID(node).parentItem());
}

QList<QVariant> CAttributes::Get(const QString& name, unsigned id, int column) {
  TQ_TRACE_SCOPE("tqqui::CAttributes::Get");
  QList<QVariant> values;
  if (!CSessionItem::IsValid(id)) return values;
  CCSSession& session = Session();
  for (const QString& path : session.pathsForSessionItemID(id)) {
    const unsigned node = session.nodeByPath(QString("%1/%2").arg(path, name));
    if (!CBasicTreeItem::IsValid(node)) continue;
    CSessionItemRef sub = session.sessionItemForNode(node);
    if (sub.isNIL()) continue;
    const QList<QVariant> columns = sub.columnData();
    if (column >= 0 && column < columns.size()) values.append(columns[column]);
  }
  return values;
}

QList<std::pair<unsigned, QList<QVariant>>> CAttributes::DecodedRawData(const QString&, unsigned,
                                                                        CSessionItemFeature&) {
  return {};
}

}  // namespace tqqui
