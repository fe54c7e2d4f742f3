// The basic tree model: the subtree below one tree item, kept current by the tree's
// notifications.
#include "qui_model_basic_tree.h"

#include <cstdint>
#include <vector>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_basic_tree_item.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"

TQQUI_TRACE_MODULE(ModelBasicTree);

namespace tqqui {

namespace {

CCSBasicTreeItemRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
}

// Valid and held by the tree-item registry; a non-valid id is a bug report.
bool ExistsInRegistry(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::ExistsInRegistry");
  if (!CBasicTreeItem::IsValid(id)) {
    TQ_BUG("!tqqui::CBasicTreeItem::IsValid(id)", "Invalid node ID");
    return false;
  }
  return Registry().contains(id);
}

// The registered item; callers check ExistsInRegistry first.
CBasicTreeItem& Resolve(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::Resolve");
  TQ_BUG_IF(!CBasicTreeItem::IsValid(id), "Invalid node ID");
  TQ_BUG_IF(!Registry().contains(id), "Node does not exist.");
  return Registry().itemByID(id);
}

// Valid, and held: the queries' notion of an existing item.
bool Exists(unsigned id) { return CBasicTreeItem::IsValid(id) && ExistsInRegistry(id); }

unsigned IdOf(const QModelIndex& index) { return static_cast<unsigned>(index.internalId()); }

}  // namespace

CModelBasicTree::CModelBasicTree(QObject* parent) : QAbstractItemModel(parent), m_idRoot(CBasicTreeItem::kINVALID_ID) {}

CModelBasicTree::~CModelBasicTree() {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::~CModelBasicTree");
  if (Exists(m_idRoot)) Resolve(m_idRoot).listenerRemove(listenerID());
}

QString CModelBasicTree::listenerID() const {
  return QString("%1").arg(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(this)), 0, 10);
}

void CModelBasicTree::setRootItem(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::setRootItem");
  beginResetModel();
  if (Exists(m_idRoot)) Resolve(m_idRoot).listenerRemove(listenerID());
  m_idRoot = id;
  m_idAppended = m_idAppendedTo = CBasicTreeItem::kINVALID_ID;
  if (CBasicTreeItem::IsValid(id)) Resolve(id).listenerAdd(listenerID(), this);
  endResetModel();
}

unsigned CModelBasicTree::rootItem() const { return m_idRoot; }

void CModelBasicTree::update() { setRootItem(rootItem()); }

int CModelBasicTree::rowCount(const QModelIndex& parent) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::rowCount");
  if (parent.column() > 0 || !CBasicTreeItem::IsValid(m_idRoot)) return 0;
  const unsigned id = parent.isValid() ? IdOf(parent) : m_idRoot;
  return Exists(id) ? Resolve(id).childCount() : 0;
}

int CModelBasicTree::columnCount(const QModelIndex& parent) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::columnCount");
  const unsigned id = parent.isValid() ? IdOf(parent) : m_idRoot;
  return Exists(id) ? Resolve(id).columnCount() : 0;
}

QModelIndex CModelBasicTree::index(int row, int column, const QModelIndex& parent) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::index");
  if (!hasIndex(row, column, parent) || !CBasicTreeItem::IsValid(m_idRoot)) return QModelIndex();
  const unsigned idParent = parent.isValid() ? IdOf(parent) : m_idRoot;
  if (!Exists(idParent)) return QModelIndex();
  return createIndex(row, column, static_cast<quintptr>(Resolve(idParent).child(row)));
}

QModelIndex CModelBasicTree::parent(const QModelIndex& index) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::parent");
  if (!index.isValid()) return QModelIndex();
  const unsigned id = IdOf(index);
  unsigned idParent = CBasicTreeItem::kINVALID_ID;
  if (Exists(id)) {
    idParent = Resolve(id).parentItem();
  } else if (id == m_idAppended) {
    idParent = m_idAppendedTo;
  } else {
    return QModelIndex();
  }
  if (idParent == m_idRoot || !Exists(idParent)) return QModelIndex();
  return createIndex(Resolve(idParent).row(), 0, static_cast<quintptr>(idParent));
}

QVariant CModelBasicTree::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::data");
  if (!index.isValid() || role != Qt::DisplayRole || !Exists(IdOf(index))) return QVariant();
  return Resolve(IdOf(index)).data(index.column());
}

QVariant CModelBasicTree::headerData(int section, Qt::Orientation orientation, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::headerData");
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !Exists(m_idRoot)) return QVariant();
  return Resolve(m_idRoot).data(section);
}

Qt::ItemFlags CModelBasicTree::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex CModelBasicTree::index(unsigned id) const {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::index");
  if (!CBasicTreeItem::IsValid(m_idRoot)) {
    TQ_BUG("!CBasicTreeItem::IsValid(m_idRoot)", "Invalid root");
    return QModelIndex();
  }
  if (id == m_idRoot || !CBasicTreeItem::IsValid(id)) return QModelIndex();
  // The chain from the item up to (not including) the root; an item whose chain does not reach
  // the root is not in this model.
  std::vector<unsigned> chain;
  for (unsigned cur = id; cur != m_idRoot;) {
    if (!Exists(cur) || chain.size() > 0x10000000u) return QModelIndex();
    chain.push_back(cur);
    cur = Resolve(cur).parentItem();
    if (!CBasicTreeItem::IsValid(cur)) return QModelIndex();
  }
  QModelIndex result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    result = index(Resolve(*it).row(), 0, result);
    if (!result.isValid()) return QModelIndex();
  }
  return result;
}

bool CModelBasicTree::announcedParent(unsigned idParent, QModelIndex& parentIndex) const {
  // Rows directly below the root belong to the invalid index (Qt's model contract).
  if (idParent == m_idRoot) {
    parentIndex = QModelIndex();
    return true;
  }
  parentIndex = index(idParent);
  return parentIndex.isValid();
}

void CModelBasicTree::onAppendBegin(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::onAppendBegin");
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idTo), "To is invalid");
  TQ_BUG_IF(!CBasicTreeItem::IsValid( id), "Item is invalid");
  TQ_BUG_IF(m_bUpdate, "Update is true on AppendBegin");
  if (!CBasicTreeItem::IsValid(idTo) || !CBasicTreeItem::IsValid(id) || m_bUpdate || !Exists(idTo)) return;
  const int n = Resolve(idTo).childCount();
  QModelIndex parentIndex;
  if (!announcedParent(idTo, parentIndex)) return;
  beginInsertRows(parentIndex, n, n);
  m_idAppended = id;
  m_idAppendedTo = idTo;
  m_pending = Pending::kINSERT;
  m_bUpdate = true;
}

void CModelBasicTree::onAppendEnd(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::onAppendEnd");
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idTo), "To is invalid");
  TQ_BUG_IF(!CBasicTreeItem::IsValid( id), "Item is invalid");
  m_EndAnnouncement();
}

void CModelBasicTree::onRemoveBegin(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::onRemoveBegin");
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idFrom), "From is invalid");
  TQ_BUG_IF(!CBasicTreeItem::IsValid( id), "Item is invalid");
  TQ_BUG_IF(m_bUpdate, "Update is true on RemoveBegin");
  if (!CBasicTreeItem::IsValid(idFrom) || !CBasicTreeItem::IsValid(id) || m_bUpdate || !Exists(idFrom)) return;
  QModelIndex parentIndex;
  if (!announcedParent(idFrom, parentIndex)) return;
  // removeChild takes every occurrence at once: one row is announced as such, several by a
  // reset; an id that is no child removes nothing and is not announced.
  CBasicTreeItem& from = Resolve(idFrom);
  int first = -1;
  int occurrences = 0;
  for (int row = 0; row < from.childCount(); ++row) {
    if (from.child(row) != id) continue;
    if (first < 0) first = row;
    ++occurrences;
  }
  if (0 == occurrences) return;
  if (1 == occurrences) {
    beginRemoveRows(parentIndex, first, first);
    m_pending = Pending::kREMOVE;
  } else {
    beginResetModel();
    m_pending = Pending::kRESET;
  }
  m_bUpdate = true;
}

void CModelBasicTree::onRemoveEnd(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::onRemoveEnd");
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idFrom), "From is invalid");
  TQ_BUG_IF(!CBasicTreeItem::IsValid( id), "Item is invalid");
  m_EndAnnouncement();
}

void CModelBasicTree::m_EndAnnouncement() {
  if (!m_bUpdate) return;
  const Pending pending = m_pending;
  m_bUpdate = false;
  m_pending = Pending::kNONE;
  if (Pending::kRESET == pending) {
    endResetModel();
  } else if (Pending::kREMOVE == pending) {
    endRemoveRows();
  } else {
    endInsertRows();
  }
}

void CModelBasicTree::onItemChanged(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CModelBasicTree::onItemChanged");
  TQ_BUG_IF(!CBasicTreeItem::IsValid( id), "Item is invalid");
  if (!CBasicTreeItem::IsValid(id) || !CBasicTreeItem::IsValid(m_idRoot)) return;
  const QModelIndex changed = index(id);
  if (changed.isValid()) {
    emit dataChanged(changed, changed, {});
  } else if (id == m_idRoot && columnCount() > 0) {
    // The root's values are the column titles; Qt announces them as header data.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  }
}

}  // namespace tqqui
