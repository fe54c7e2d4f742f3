// The session service: the tree of paths at which session items stand, links, node handlers
// and the session mode.
#include "qui_session.h"

#include <map>
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "qui_basic_tree_item.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"
#include "qui_service_session_item_registry.h"
#include "qui_session_item.h"
#include "qui_session_item_observers.h"

TQQUI_TRACE_MODULE(Session);

namespace tqqui {

struct CCSSession::Impl {
  unsigned m_idRoot = CBasicTreeItem::kINVALID_ID;
  std::map<unsigned, unsigned> m_mapB2S;                   // tree node -> session item
  std::map<QString, CSessionItemNodeHandler*> m_mapNH;     // handler id -> handler
  std::map<QString, QStringList> m_mapP2NH;                // exact path -> handler ids
  Mode m_mode = kMODE_LOCAL;

  tqcore::CExpected<bool> copyNode(CCSSession& session, unsigned srcNode, const QString& dst);
};

namespace {

CCSBasicTreeItemRegistry& Nodes() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
}
CCSSessionItemRegistry& Items() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSSessionItemRegistry>();
}

// A session path: not empty and no empty component (no leading, trailing or doubled "/").
bool IsSessionPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QStringList parts = path.split('/', Qt::KeepEmptyParts, Qt::CaseSensitive);
  for (const QString& part : parts) {
    if (part.isEmpty()) return false;
  }
  return true;
}

// The path without its last component; empty for a one-component path.
QString ParentPath(const QString& path) {
  QStringList parts = path.split('/', Qt::KeepEmptyParts, Qt::CaseSensitive);
  parts.removeLast();
  return parts.join('/');
}

}  // namespace

#define TQQUI_NEED_SESSION_PATH(path)                        \
  do {                                                       \
    if (!IsSessionPath(path)) return TQ_ERROR("Invalid path"); \
  } while (0)

CCSSession::CCSSession() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::CCSSession");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  QList<QVariant> columns;
  for (int i = 0; i < 10; ++i) columns.append(QVariant(QString(" ")));
  auto exp = CBasicTreeItem::Create(columns, CBasicTreeItem::kINVALID_ID);
  if (exp.isError()) {
    TQ_BUG("exp.isError()", exp.error().message());
    return;
  }
  m_pImpl->m_idRoot = exp.get();
}

CCSSession::~CCSSession() {
  TQ_TRACE_SCOPE("tqqui::CCSSession::~CCSSession");
  if (nullptr == m_pImpl) return;
  if (CBasicTreeItem::IsValid(m_pImpl->m_idRoot) &&
      tqcore::CCoreServiceManager::GetInstance().exists(CCSBasicTreeItemRegistry::Type())) {
    auto destroyed = CBasicTreeItem::Destroy(m_pImpl->m_idRoot);
    if (destroyed.isError()) ___ct.logE(nullptr, "%s", destroyed.error().message());
  }
  delete m_pImpl;
}

unsigned CCSSession::rootNode() {
  TQ_TRACE_SCOPE("tqqui::CCSSession::rootNode");
  TQ_SERVICE_NEED_IMPL(CBasicTreeItem::kINVALID_ID);
  return m_pImpl->m_idRoot;
}

unsigned CCSSession::nodeByPath(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeByPath");
  TQ_SERVICE_NEED_IMPL(CBasicTreeItem::kINVALID_ID);
  TQ_BUG_IF(!CBasicTreeItem::IsValid(m_pImpl->m_idRoot), "Invalid root identifier");
  if (!CBasicTreeItem::IsValid(m_pImpl->m_idRoot)) return CBasicTreeItem::kINVALID_ID;
  // Paths with empty components name no node (the tree lookup would report them as misuse).
  if (!IsSessionPath(path)) return CBasicTreeItem::kINVALID_ID;
  return Nodes().itemByID(m_pImpl->m_idRoot).itemByPath(path);
}

tqcore::CExpected<bool> CCSSession::nodeCreate(const QString& path, const QList<QVariant>& columns) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeCreate");
  TQ_SERVICE_NEED_IMPL(false);
  TQ_BUG_IF(!CBasicTreeItem::IsValid(m_pImpl->m_idRoot), "Root item is invalid");
  if (!CBasicTreeItem::IsValid(m_pImpl->m_idRoot)) return TQ_ERROR("Root item is invalid");
  TQQUI_NEED_SESSION_PATH(path);
  CCSBasicTreeItemRegistry& nodes = Nodes();
  unsigned parent = m_pImpl->m_idRoot;
  for (const QString& component : path.split('/', Qt::KeepEmptyParts, Qt::CaseSensitive)) {
    unsigned node = nodes.itemByID(parent).itemByPath(component);
    if (!CBasicTreeItem::IsValid(node)) {
      QList<QVariant> row{QVariant(component)};
      row.append(columns);
      auto created = CBasicTreeItem::Create(row, parent);
      if (created.isError()) return created.error();
      node = created.get();
    }
    parent = node;
  }
  return true;
}

tqcore::CExpected<bool> CCSSession::nodeDestroy(unsigned int node) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeDestroy");
  TQ_SERVICE_NEED_IMPL(false);
  TQ_BUG_IF(!CBasicTreeItem::IsValid(m_pImpl->m_idRoot), "Root item is invalid");
  if (!CBasicTreeItem::IsValid(node)) return TQ_ERROR("Invalid identifier");
  CCSBasicTreeItemRegistry& reg = Nodes();
  if (!reg.contains(node)) return TQ_ERROR("Node does not exist");
  const unsigned idP = reg.itemByID(node).parentItem();
  if (CBasicTreeItem::IsValid(idP)) {
    TQ_BUG_IF(!reg.contains(idP), "Impossible");
    if (reg.contains(idP)) reg.itemByID(idP).removeChild(node);
  }
  auto destroyed = CBasicTreeItem::Destroy(node);
  if (destroyed.isError()) ___ct.logW(nullptr, "%s", destroyed.error().message());
  return true;
}

CSessionItemRef CCSSession::sessionItemForNode(unsigned int node) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::sessionItemForNode");
  TQ_SERVICE_NEED_IMPL(CSessionItemRef());
  if (!CBasicTreeItem::IsValid(node)) return CSessionItemRef();
  const auto it = m_pImpl->m_mapB2S.find(node);
  if (it == m_pImpl->m_mapB2S.end()) return CSessionItemRef();
  const unsigned idSI = it->second;
  TQ_BUG_IF(!CSessionItem::IsValid(idSI), "Invalid session item ID");
  if (!CSessionItem::IsValid(idSI)) return CSessionItemRef();
  CCSSessionItemRegistry& reg = Items();
  TQ_BUG_IF(!reg.contains(idSI), "Impossible");
  if (!reg.contains(idSI)) return CSessionItemRef();
  return CSessionItemRef(idSI);
}

tqcore::CExpected<bool> CCSSession::addItem(const QString& path, unsigned int id) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::addItem");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_SESSION_PATH(path);
  if (!CSessionItem::IsValid(id)) return TQ_ERROR("Invalid identifier");
  CCSSessionItemRegistry& items = Items();
  if (!items.contains(id)) return TQ_ERROR("Session item does not exist");
  if (CBasicTreeItem::IsValid(nodeByPath(path))) return TQ_ERROR("Node exists");
  CSessionItem& item = items.itemByID(id);
  auto created = nodeCreate(path, item.columnData());
  if (created.isError()) return created;
  const unsigned idItem = nodeByPath(path);
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idItem), "Impossible");
  TQ_BUG_IF(0 != m_pImpl->m_mapB2S.count(idItem), "Already here");
  if (!CBasicTreeItem::IsValid(idItem) || 0 != m_pImpl->m_mapB2S.count(idItem)) return false;
  m_pImpl->m_mapB2S[idItem] = id;
  item.updateAttachTimestamp();
  item.statusListenerAdd(Nodes().itemByID(idItem));
  return true;
}

tqcore::CExpected<bool> CCSSession::removeItem(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::removeItem");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_SESSION_PATH(path);
  const unsigned node = nodeByPath(path);
  if (!CBasicTreeItem::IsValid(node)) return TQ_ERROR("Node not found");
  CCSBasicTreeItemRegistry& nodes = Nodes();
  CCSSessionItemRegistry& items = Items();
  // Depth first, children before their node. Nodes that are only path components carry no
  // item: nothing to detach there, they are destroyed with the rest.
  std::function<void(unsigned)> detach = [&](unsigned idNode) {
    if (!nodes.contains(idNode)) return;
    CBasicTreeItem& treeItem = nodes.itemByID(idNode);
    for (int row = 0; row < treeItem.childCount(); ++row) detach(treeItem.child(row));
    const auto it = m_pImpl->m_mapB2S.find(idNode);
    if (it == m_pImpl->m_mapB2S.end()) return;
    if (CSessionItem::IsValid(it->second) && items.contains(it->second)) {
      items.itemByID(it->second).statusListenerRemove(treeItem);
    }
    m_pImpl->m_mapB2S.erase(it);
  };
  detach(node);
  return nodeDestroy(node);
}

tqcore::CExpected<bool> CCSSession::Impl::copyNode(CCSSession& session, unsigned srcNode, const QString& dst) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::Impl::copyNode");
  CCSBasicTreeItemRegistry& nodes = Nodes();
  const QList<unsigned> children = [&] {
    QList<unsigned> ids;
    CBasicTreeItem& src = nodes.itemByID(srcNode);
    for (int row = 0; row < src.childCount(); ++row) ids.append(src.child(row));
    return ids;
  }();
  for (unsigned idChild : children) {
    CBasicTreeItem& child = nodes.itemByID(idChild);
    const QString target = QString("%1/%2").arg(dst, child.name());
    CSessionItemRef childItem = session.item(child.path());
    if (childItem.isNIL()) return TQ_ERROR("Session item not found");
    auto added = session.addItem(target, childItem.id());
    if (added.isError()) return added;
    const unsigned id = session.nodeByPath(target);
    TQ_BUG_IF(!CBasicTreeItem::IsValid(id), "Impossible");
    if (!CBasicTreeItem::IsValid(id)) return false;
    auto copied = copyNode(session, idChild, target);
    if (copied.isError()) return copied;
  }
  return true;
}

tqcore::CExpected<bool> CCSSession::copy(const QString& src, const QString& dst) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::copy");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_SESSION_PATH(src);
  TQQUI_NEED_SESSION_PATH(dst);
  const unsigned srcNode = nodeByPath(src);
  if (!CBasicTreeItem::IsValid(srcNode)) return TQ_ERROR("Source not found");
  // The destination is mapped to the source's item: a source without one has nothing to link.
  CSessionItemRef srcItem = sessionItemForNode(srcNode);
  if (srcItem.isNIL()) return TQ_ERROR("Session item not found");
  auto copied = m_pImpl->copyNode(*this, srcNode, dst);
  if (copied.isError()) return copied;
  unsigned idDst = nodeByPath(dst);
  if (!CBasicTreeItem::IsValid(idDst)) {
    // No child was copied, so nothing made the destination: make it here.
    auto created = nodeCreate(dst, srcItem.columnData());
    if (created.isError()) return created;
    idDst = nodeByPath(dst);
  }
  TQ_BUG_IF(!CBasicTreeItem::IsValid(idDst), "Impossible");
  TQ_BUG_IF(0 != m_pImpl->m_mapB2S.count(idDst), "Impossible");
  if (!CBasicTreeItem::IsValid(idDst) || 0 != m_pImpl->m_mapB2S.count(idDst)) return false;
  CSessionItem& item = Items().itemByID(srcItem.id());
  m_pImpl->m_mapB2S[idDst] = item.id();
  item.updateAttachTimestamp();
  item.statusListenerAdd(Nodes().itemByID(idDst));
  return true;
}

tqcore::CExpected<bool> CCSSession::copyWithParent(const QString& src, const QString& dst) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::copyWithParent");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_SESSION_PATH(src);
  TQQUI_NEED_SESSION_PATH(dst);
  const unsigned srcNode = nodeByPath(src);
  if (!CBasicTreeItem::IsValid(srcNode)) return TQ_ERROR("Source not found");
  CSessionItemRef srcItem = item(Nodes().itemByID(srcNode).path());
  if (srcItem.isNIL()) return TQ_ERROR("Session item not found");
  auto added = addItem(dst, srcItem.id());
  if (added.isError()) return added;
  const unsigned id = nodeByPath(dst);
  TQ_BUG_IF(!CBasicTreeItem::IsValid(id), "Impossible");
  return true;
}

namespace {
// Tells the handlers bound to the parent path of `path`; a handler's error is logged and fired
// as an alert and the others still run.
void TellHandlers(CCSSession& session, const QString& path, bool added, const tqcore::CCoreTrace& ___ct) {
  session.enumerateNodeHandlersFor(ParentPath(path), [&](CSessionItemNodeHandler& handler) {
    auto told = added ? handler.onPathAdded(path) : handler.onPathRemoved(path);
    if (!told.isError()) return;
    const char* message = told.error().message();
    if (added) {
      ___ct.logW(nullptr, "%s", message);
      tqcore::CCSNotifier::FireAlert(___ct.modName(), "ALERT-WARNING", "%s", message);
    } else {
      ___ct.logE(nullptr, "%s", message);
      tqcore::CCSNotifier::FireAlert(___ct.modName(), "ALERT-ERROR", "%s", message);
    }
  });
}
}  // namespace

namespace {
// addLink and addLinkWithParent: copy from the item's first path with `copyFn`, then tell the
// handlers of the new path's parent.
using CopyFn = tqcore::CExpected<bool> (CCSSession::*)(const QString&, const QString&);
tqcore::CExpected<bool> Link(CCSSession& session, const QString& path, unsigned id, CopyFn copyFn,
                             const tqcore::CCoreTrace& ___ct) {
  if (!CSessionItem::IsValid(id)) return TQ_ERROR("Invalid identifier");
  const QStringList paths = session.pathsForSessionItemID(id);
  if (paths.isEmpty()) return TQ_ERROR("No paths found for item");
  auto copied = (session.*copyFn)(paths.front(), path);
  if (copied.isError()) return copied;
  TellHandlers(session, path, true, ___ct);
  return true;
}
}  // namespace

tqcore::CExpected<bool> CCSSession::addLink(const QString& path, unsigned int id) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::addLink");
  TQ_SERVICE_NEED_IMPL(false);
  return Link(*this, path, id, &CCSSession::copy, ___ct);
}

tqcore::CExpected<bool> CCSSession::addLinkWithParent(const QString& path, unsigned int id) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::addLinkWithParent");
  TQ_SERVICE_NEED_IMPL(false);
  return Link(*this, path, id, &CCSSession::copyWithParent, ___ct);
}

tqcore::CExpected<bool> CCSSession::removeLink(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::removeLink");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_SESSION_PATH(path);
  TellHandlers(*this, path, false, ___ct);
  return removeItem(path);
}

tqcore::CExpected<bool> CCSSession::move(const QString&, const QString&) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::move");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSSession::removeItems(unsigned int) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::removeItems");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSSession::serialize(const QString&, const QString&) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::serialize");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSSession::deserialize(const QString&, const QString&) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::deserialize");
  return TQ_ERROR("Not implemented yet");
}

CSessionItemRef CCSSession::item(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::item");
  TQ_SERVICE_NEED_IMPL(CSessionItemRef());
  return sessionItemForNode(nodeByPath(path));
}

QStringList CCSSession::pathsForSessionItemID(unsigned int id) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::pathsForSessionItemID");
  TQ_SERVICE_NEED_IMPL(QStringList());
  TQ_BUG_IF(!CSessionItem::IsValid(id), "Invalid ID");
  QStringList paths;
  if (!CSessionItem::IsValid(id)) return paths;
  CCSBasicTreeItemRegistry& nodes = Nodes();
  for (const auto& [node, idItem] : m_pImpl->m_mapB2S) {
    if (idItem == id && nodes.contains(node)) paths.append(nodes.itemByID(node).path());
  }
  return paths;
}

QStringList CCSSession::pathsForSessionItemType(const QString& type) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::pathsForSessionItemType");
  TQ_SERVICE_NEED_IMPL(QStringList());
  QStringList paths;
  CCSBasicTreeItemRegistry& nodes = Nodes();
  for (const auto& [node, idItem] : m_pImpl->m_mapB2S) {
    if (!nodes.contains(node)) continue;
    if (CSessionItemRef(idItem).type() == type) paths.append(nodes.itemByID(node).path());
  }
  return paths;
}

QList<CSessionItemRef> CCSSession::searchTextInPath(const QString& text, const QString& root) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::searchTextInPath");
  TQ_SERVICE_NEED_IMPL(QList<CSessionItemRef>());
  QList<CSessionItemRef> found;
  CCSBasicTreeItemRegistry& nodes = Nodes();
  // A copy: looking items up does not change the map, but the paths come from the service.
  const std::map<unsigned, unsigned> entries = m_pImpl->m_mapB2S;
  for (const auto& [node, idItem] : entries) {
    const QString itemPath = CSessionItemRef(idItem).path();
    if (itemPath.startsWith(root) && itemPath.contains(text) && nodes.contains(node)) {
      found.append(sessionItemForNode(node));
    }
  }
  return found;
}

QList<CSessionItemRef> CCSSession::searchTextInPath(const QString&, const QString&, int) {
  return QList<CSessionItemRef>();
}

tqcore::CExpected<bool> CCSSession::nodeHandlerRegister(const QString& path, CSessionItemNodeHandler& handler) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeHandlerRegister");
  TQ_SERVICE_NEED_IMPL(false);
  const QString hid = handler.id();
  if (0 == m_pImpl->m_mapNH.count(hid)) m_pImpl->m_mapNH[hid] = &handler;
  QStringList& ids = m_pImpl->m_mapP2NH[path];
  if (ids.contains(hid)) return TQ_ERROR("Handler already registered for path");
  ids.append(hid);
  return true;
}

tqcore::CExpected<bool> CCSSession::nodeHandlerUnregister(const QString& path, const QString& handlerId) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeHandlerUnregister");
  TQ_SERVICE_NEED_IMPL(false);
  if (0 == m_pImpl->m_mapNH.count(handlerId)) return TQ_ERROR("Node handler not registered");
  const auto it = m_pImpl->m_mapP2NH.find(path);
  if (it == m_pImpl->m_mapP2NH.end()) return TQ_ERROR("Specified path has no handlers");
  if (!it->second.contains(handlerId)) return TQ_ERROR("Handler not registered for path");
  it->second.removeOne(handlerId);
  return true;
}

uint64_t CCSSession::nodeHandlerCountFor(const QString& path) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::nodeHandlerCountFor");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->m_mapP2NH.count(path);
}

void CCSSession::enumerateNodeHandlersFor(const QString& path,
                                          const std::function<void(CSessionItemNodeHandler&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::enumerateNodeHandlersFor");
  TQ_SERVICE_NEED_IMPL();
  if (!fn) return;
  const auto it = m_pImpl->m_mapP2NH.find(path);
  if (it == m_pImpl->m_mapP2NH.end()) return;
  // A copy: a handler may bind or unbind handlers while it is told.
  const QStringList ids = it->second;
  for (const QString& str : ids) {
    TQ_BUG_IF(0 == m_pImpl->m_mapNH.count(str), "No handler");
    if (0 == m_pImpl->m_mapNH.count(str)) continue;
    CSessionItemNodeHandler* pH = m_pImpl->m_mapNH[str];
    TQ_BUG_IF(nullptr == pH, "Handler pointer is NULL");
    if (nullptr != pH) fn(*pH);
  }
}

CCSSession::Mode CCSSession::mode() const {
  TQ_TRACE_SCOPE("tqqui::CCSSession::mode");
  TQ_SERVICE_NEED_IMPL(kMODE_LOCAL);
  return m_pImpl->m_mode;
}

void CCSSession::setMode(Mode mode) {
  TQ_TRACE_SCOPE("tqqui::CCSSession::setMode");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->m_mode = mode;
}

}  // namespace tqqui
