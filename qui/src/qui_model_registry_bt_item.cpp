// The table model of the tree-item registry.
#include <QColor>
#include <iterator>
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_basic_tree_item.h"
#include "qui_model_registry.h"
#include "qui_model_registry_impl.h"
#include "qui_modules.h"
#include "qui_service_basic_tree_item_registry.h"
#include "qui_session.h"

TQQUI_TRACE_MODULE(ModelBtiReg);

namespace tqqui {

namespace {
char gNfyBuffer[128];
const char* const kTITLES[] = {"ID", "Name", "Parent", "NC", "Path", "RootID"};

CCSBasicTreeItemRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSBasicTreeItemRegistry>();
}

const detail::SRegistryTable kTABLE = {
    CCSBasicTreeItemRegistry::kEV_ITEM_ADDED,
    CCSBasicTreeItemRegistry::kEV_ITEM_REMOVED,
    "nfy.unsubscribe( CCSBasicTreeItemRegistry::kEV_ITEM_ADDED , NfyID(this))",
    "nfy.unsubscribe( CCSBasicTreeItemRegistry::kEV_ITEM_REMOVED, NfyID(this))",
    [] { return Registry().count(); },
    [](const std::function<void(unsigned)>& fn) { Registry().enumerateItems(fn); },
    kTITLES,
    static_cast<int>(std::size(kTITLES)),
    ___cm,
    "tqqui::CModelRegistryBTItem::CModelRegistryBTItem",
    "tqqui::CModelRegistryBTItem::~CModelRegistryBTItem",
    "tqqui::CModelRegistryBTItem::m_UpdateCache",
    gNfyBuffer};

// Whether a node handler is bound to the path in the session (none without a session).
bool HasNodeHandler(const QString& path) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  return manager.exists(CCSSession::Type()) && manager.service<CCSSession>().nodeHandlerCountFor(path) > 0;
}
}  // namespace

struct CModelRegistryBTItem::Impl {};

CModelRegistryBTItem::CModelRegistryBTItem(ItemMode mode, QObject* parent)
    : CModelRegistryTable(kTABLE, parent), m_pImpl(new (std::nothrow) Impl), m_mode(mode) {
  TQ_TRACE_SCOPE("tqqui::CModelRegistryBTItem::CModelRegistryBTItem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CModelRegistryBTItem::~CModelRegistryBTItem() { delete m_pImpl; }

QVariant CModelRegistryBTItem::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelRegistryBTItem::data");
  if (!index.isValid() || index.row() >= static_cast<int>(cache().size())) return QVariant();
  const unsigned id = cache()[index.row()];
  auto& registry = Registry();
  if (!registry.contains(id)) return QVariant();
  CBasicTreeItem& item = registry.itemByID(id);
  if (Qt::BackgroundRole == role) {
    if (HasNodeHandler(item.path())) return QColor(180, 180, 180, 255);
    return QVariant();
  }
  if (Qt::DisplayRole != role) return QVariant();
  switch (index.column()) {
    case 0: return id;
    case 1: return item.name();
    case 2: {
      const unsigned idParent = item.parentItem();
      if (!CBasicTreeItem::IsValid(idParent) || !registry.contains(idParent)) return QString();
      return registry.itemByID(idParent).name();
    }
    case 3: return item.childCount();
    case 4: return item.path();
    case 5: return item.rootItem();
    default: return QString("UNEXPECTED");
  }
}

}  // namespace tqqui
