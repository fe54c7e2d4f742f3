// Nodes of the session tree: creation and destruction through the tree-item registry,
// structure, values, paths and the routing of notifications to the root's notifier.
#include "qui_basic_tree_item.h"

#include <QStringList>
#include <memory>
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"

TQQUI_TRACE_MODULE(BasicTreeItem);

namespace tqqui {

namespace {
CCSBasicTreeItemRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
}
}  // namespace

CBasicTreeItem::CBasicTreeItem(unsigned idP) : m_idParent(idP) {}

CBasicTreeItem::~CBasicTreeItem() { delete m_pNotifier; }

bool CBasicTreeItem::IsValid(unsigned id) { return id != kINVALID_ID && (id & 0x10000000u) == 0; }

tqcore::CExpected<unsigned> CBasicTreeItem::Create(const QList<QVariant>& data, unsigned idP) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::Create");
  CCSBasicTreeItemRegistry& reg = Registry();
  if (IsValid(idP) && !reg.contains(idP)) {
    TQ_BUG("CBasicTreeItem::IsValid(idP) && !reg.contains(idP)", "Parent node shall exist in registry");
    return TQ_ERROR("Parent node shall exist in registry");
  }
  // Held here until the registry takes it, so that a refusal leaves nothing behind.
  std::unique_ptr<CBasicTreeItem> pItem(new (std::nothrow) CBasicTreeItem(idP));
  if (nullptr == pItem) {
    TQ_BUG("nullptr == pItem", "Could not allocate tree item");
    return TQ_ERROR("Could not allocate tree item");
  }
  const unsigned id = reg.allocateNextID();
  pItem->m_id = id;
  pItem->m_idRoot = id;
  if (IsValid(idP)) {
    CBasicTreeItem& parent = reg.itemByID(idP);
    pItem->m_idRoot = parent.m_idRoot;
    parent.appendChild(id);
  } else {
    pItem->m_SetupNotifier();
  }
  auto added = reg.itemAdd(*pItem);
  if (added.isError()) return added.error();
  CBasicTreeItem* pRegistered = pItem.release();
  pRegistered->setItemData(data);
  return id;
}

tqcore::CExpected<unsigned> CBasicTreeItem::Create(const QString& name, unsigned idP) {
  return Create(QList<QVariant>{QVariant(name)}, idP);
}

tqcore::CExpected<bool> CBasicTreeItem::Destroy(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::Destroy");
  CCSBasicTreeItemRegistry& reg = Registry();
  if (!IsValid(id) || !reg.contains(id)) return TQ_ERROR("Invalid ID or non existent item");
  CBasicTreeItem& item = reg.itemByID(id);
  const QList<unsigned> children = item.m_children;
  for (unsigned idChild : children) {
    auto destroyed = Destroy(idChild);
    if (destroyed.isError()) return destroyed;
  }
  if (item.isRootNode()) item.m_TeardownNotifier();
  return reg.itemRemove(id);
}

void CBasicTreeItem::onStatusChanged(CSessionItem::Status, CSessionItem& item) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::onStatusChanged");
  QList<QVariant> row{data(0)};
  row.append(item.columnData());
  setItemData(row);
}

QString CBasicTreeItem::treeItemType() { return kTYPETAG; }

QString CBasicTreeItem::name() { return data(0).toString(); }

void CBasicTreeItem::appendChild(unsigned idItem) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::appendChild");
  TQ_BUG_IF(!IsValid(idItem), "Cannot append an invalid node");
  if (!IsValid(idItem)) return;
  notifyAppendBegin(m_id, idItem);
  m_children.append(idItem);
  notifyAppendEnd(m_id, idItem);
}

void CBasicTreeItem::removeChild(unsigned idItem) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::removeChild");
  TQ_BUG_IF(!IsValid(idItem), "Cannot remove an invalid node");
  if (!IsValid(idItem)) return;
  notifyRemoveBegin(m_id, idItem);
  m_children.removeAll(idItem);
  notifyRemoveEnd(m_id, idItem);
}

void CBasicTreeItem::clear() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::clear");
  const QList<unsigned> children = m_children;
  for (unsigned idChild : children) removeChild(idChild);
}

unsigned CBasicTreeItem::child(int row) {
  if (row < 0 || row >= m_children.size()) return kINVALID_ID;
  return m_children[row];
}

int CBasicTreeItem::childCount() { return m_children.size(); }

int CBasicTreeItem::row() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::row");
  if (!IsValid(m_idParent)) return 0;
  return Registry().itemByID(m_idParent).m_children.indexOf(m_id);
}

void CBasicTreeItem::setItemData(const QList<QVariant>& data) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::setItemData");
  m_itemData = data;
  notifyChange(m_id);
}

QVariant CBasicTreeItem::data(int column) {
  if (column < 0 || column >= m_itemData.size()) return QVariant();
  return m_itemData[column];
}

int CBasicTreeItem::columnCount() { return m_itemData.size(); }

unsigned CBasicTreeItem::id() { return m_id; }
unsigned CBasicTreeItem::parentItem() { return m_idParent; }
unsigned CBasicTreeItem::rootItem() { return m_idRoot; }

bool CBasicTreeItem::isRootNode() {
  return IsValid(m_id) && IsValid(m_idRoot) && !IsValid(m_idParent) && m_idRoot == m_id;
}

bool CBasicTreeItem::isDeleted() { return (m_flags & 0x10000000u) != 0; }

QString CBasicTreeItem::path() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::path");
  CCSBasicTreeItemRegistry& reg = Registry();
  QStringList names{name()};
  for (unsigned idP = m_idParent; IsValid(idP);) {
    CBasicTreeItem& ancestor = reg.itemByID(idP);
    names.prepend(ancestor.name());
    idP = ancestor.m_idParent;
  }
  names.removeFirst();  // the root's name is never written
  return names.join('/');
}

unsigned CBasicTreeItem::itemByPath(const QString& strPath) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::itemByPath");
  TQ_BUG_IF(strPath.isEmpty(), "Path cannot be empty");
  if (strPath.isEmpty()) return kINVALID_ID;
  CCSBasicTreeItemRegistry& reg = Registry();
  QStringList parts = strPath.split('/', Qt::KeepEmptyParts, Qt::CaseSensitive);
  const QString first = parts.takeFirst();
  for (unsigned idChild : m_children) {
    // A detached-but-listed identifier (destroyed without removeChild) names nothing.
    if (!IsValid(idChild) || !reg.contains(idChild)) continue;
    CBasicTreeItem& child = reg.itemByID(idChild);
    if (child.name() != first) continue;
    if (parts.isEmpty()) return idChild;
    const QString rest = parts.join('/');
    // A path ending in "/" names no node below the match.
    if (rest.isEmpty()) return kINVALID_ID;
    return child.itemByPath(rest);
  }
  return kINVALID_ID;
}

void CBasicTreeItem::listenerAdd(const QString& strID, CBasicTreeItemListener* pListener) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::listenerAdd");
  m_SetupNotifier();
  TQ_BUG_IF(nullptr == m_pNotifier, "Pointer is NULL");
  if (nullptr == m_pNotifier) return;
  m_pNotifier->listenerAdd(strID, pListener);
}

void CBasicTreeItem::listenerRemove(const QString& strID) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::listenerRemove");
  TQ_BUG_IF(nullptr == m_pNotifier, "Pointer is NULL");
  if (nullptr == m_pNotifier) return;
  m_pNotifier->listenerRemove(strID);
}

CBasicTreeItemNotifier* CBasicTreeItem::notifierRoot() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifierRoot");
  if (isRootNode()) return m_pNotifier;
  TQ_BUG_IF(!IsValid(rootItem()), "Root item is invalid");
  if (!IsValid(rootItem())) return nullptr;
  return Registry().itemByID(m_idRoot).notifierRoot();
}

CBasicTreeItemNotifier* CBasicTreeItem::notifierFor() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifierFor");
  CBasicTreeItemNotifier* pN = m_pNotifier != nullptr ? m_pNotifier : notifierRoot();
  TQ_BUG_IF(nullptr == pN, "Notifier mandatory");
  return pN;
}

void CBasicTreeItem::notifyAppendBegin(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifyAppendBegin");
  TQ_BUG_IF(!IsValid( idTo), "To cannot be invalid");
  TQ_BUG_IF(!IsValid( id), "Item cannot be invalid");
  if (CBasicTreeItemNotifier* pN = notifierFor()) pN->notifyAppendBegin(idTo, id);
}

void CBasicTreeItem::notifyAppendEnd(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifyAppendEnd");
  TQ_BUG_IF(!IsValid( idTo), "To cannot be invalid");
  TQ_BUG_IF(!IsValid( id), "Item cannot be invalid");
  if (CBasicTreeItemNotifier* pN = notifierFor()) pN->notifyAppendEnd(idTo, id);
}

void CBasicTreeItem::notifyRemoveBegin(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifyRemoveBegin");
  TQ_BUG_IF(!IsValid( idFrom), "From cannot be invalid");
  TQ_BUG_IF(!IsValid( id), "Item cannot be invalid");
  if (CBasicTreeItemNotifier* pN = notifierFor()) pN->notifyRemoveBegin(idFrom, id);
}

void CBasicTreeItem::notifyRemoveEnd(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifyRemoveEnd");
  TQ_BUG_IF(!IsValid( idFrom), "From cannot be invalid");
  TQ_BUG_IF(!IsValid( id), "Item cannot be invalid");
  if (CBasicTreeItemNotifier* pN = notifierFor()) pN->notifyRemoveEnd(idFrom, id);
}

void CBasicTreeItem::notifyChange(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::notifyChange");
  TQ_BUG_IF(!IsValid( id), "Item cannot be invalid");
  if (CBasicTreeItemNotifier* pN = notifierFor()) pN->notifyChange(id);
}

void CBasicTreeItem::m_SetupNotifier() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::m_SetupNotifier");
  if (m_pNotifier != nullptr) return;
  m_pNotifier = new (std::nothrow) CBasicTreeItemNotifier;
  TQ_BUG_IF(nullptr == m_pNotifier, "Could not allocate notifier");
}

void CBasicTreeItem::m_TeardownNotifier() {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItem::m_TeardownNotifier");
  TQ_BUG_IF(nullptr == m_pNotifier, "Notifier not allocated");
  delete m_pNotifier;
  m_pNotifier = nullptr;
}

}  // namespace tqqui
