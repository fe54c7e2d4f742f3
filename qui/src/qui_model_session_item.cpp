// The session model: the session tree below a session path, with the labels and descriptions
// of the session items behind the nodes.
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_basic_tree_item.h"
#include "qui_model_basic_tree.h"
#include "qui_modules.h"
#include "qui_session.h"

TQQUI_TRACE_MODULE(ModelSessionItem);

namespace tqqui {

// Nothing of its own yet; kept so the model's layout can grow without changing its size.
struct CModelSessionItem::Impl {};

namespace {
CCSSession& Session() { return tqcore::CCoreServiceManager::GetInstance().service<CCSSession>(); }
}  // namespace

CModelSessionItem::CModelSessionItem(QObject* parent) : CModelBasicTree(parent), m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CModelSessionItem::CModelSessionItem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  const unsigned idRoot = Session().rootNode();
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idRoot), "Root is invalid");
  setRootItem(idRoot);
}

CModelSessionItem::~CModelSessionItem() { delete m_pImpl; }

void CModelSessionItem::setRootPath(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CModelSessionItem::setRootPath");
  if (!path.isEmpty()) {
    const unsigned node = Session().nodeByPath(path);
    if (!CBasicTreeItem::IsValid(node)) return;
    m_rootPath = path;
    setRootItem(node);
    return;
  }
  const unsigned idRoot = Session().rootNode();
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idRoot), "Root is invalid");
  m_rootPath.clear();
  setRootItem(idRoot);
}

QString CModelSessionItem::rootPath() const { return m_rootPath; }

void CModelSessionItem::update() { setRootPath(rootPath()); }

CSessionItemRef CModelSessionItem::itemFromIndex(const QModelIndex& index) const {
  return CSessionItemRef::FromIndex(index);
}

QModelIndex CModelSessionItem::indexFromItem(const CSessionItemRef& item) const {
  TQ_TRACE_SCOPE("tqqui::CModelSessionItem::indexFromItem");
  const QString path = CSessionItemRef(item).firstPath();
  if (path.isEmpty()) return QModelIndex();
  const unsigned node = Session().nodeByPath(path);
  if (!CBasicTreeItem::IsValid(node)) return QModelIndex();
  return index(node);
}

QModelIndex CModelSessionItem::index(int row, int column, const QModelIndex& parent) const {
  return CModelBasicTree::index(row, column, parent);
}

QModelIndex CModelSessionItem::parent(const QModelIndex& index) const { return CModelBasicTree::parent(index); }

int CModelSessionItem::rowCount(const QModelIndex& parent) const { return CModelBasicTree::rowCount(parent); }

int CModelSessionItem::columnCount(const QModelIndex& parent) const { return CModelBasicTree::columnCount(parent); }

bool CModelSessionItem::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0 && columnCount(parent) > 0;
}

QVariant CModelSessionItem::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelSessionItem::data");
  if (index.isValid() && 0 == index.column() && (Qt::DisplayRole == role || Qt::ToolTipRole == role)) {
    CSessionItemRef item = CSessionItemRef::FromIndex(index);
    if (!item.isNIL()) {
      const QString text = Qt::DisplayRole == role ? item.label() : item.description();
      if (!text.isEmpty()) return text;
    }
  }
  return CModelBasicTree::data(index, role);
}

QVariant CModelSessionItem::headerData(int section, Qt::Orientation orientation, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelSessionItem::headerData");
  if (0 == section && Qt::DisplayRole == role && !m_rootPath.isEmpty()) {
    CSessionItemRef item = Session().item(m_rootPath);
    if (!item.isNIL()) {
      const QString label = item.label();
      if (!label.isEmpty()) return label;
    }
  }
  return CModelBasicTree::headerData(section, orientation, role);
}

Qt::ItemFlags CModelSessionItem::flags(const QModelIndex& index) const { return CModelBasicTree::flags(index); }

}  // namespace tqqui
