// The table model of the session-item registry, with its orphan table.
#include <QColor>
#include <map>
#include <iterator>
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "qui_model_registry.h"
#include "qui_model_registry_impl.h"
#include "qui_modules.h"
#include "qui_service_session_item_registry.h"
#include "qui_session.h"
#include "qui_session_item.h"
#include "qui_session_item_ref.h"

TQQUI_TRACE_MODULE(ModelSsiReg);

namespace tqqui {

namespace {
char gNfyBuffer[128];
const char* const kTITLES[] = {"ID", "Name", "Type", "Status", "TS", "L", "S", "V", "D",
                               "MainPath", "CoC", "ClC", "LiC", "Orphaned"};

CCSSessionItemRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSSessionItemRegistry>();
}

const detail::SRegistryTable kTABLE = {
    CCSSessionItemRegistry::kEV_ITEM_ADDED,
    CCSSessionItemRegistry::kEV_ITEM_REMOVED,
    "nfy.unsubscribe( CCSSessionItemRegistry::kEV_ITEM_ADDED , NfyID(this))",
    "nfy.unsubscribe( CCSSessionItemRegistry::kEV_ITEM_REMOVED, NfyID(this))",
    [] { return Registry().count(); },
    [](const std::function<void(unsigned)>& fn) { Registry().enumerateItems(fn); },
    kTITLES,
    static_cast<int>(std::size(kTITLES)),
    ___cm,
    "tqqui::CModelRegistrySessionItem::CModelRegistrySessionItem",
    "tqqui::CModelRegistrySessionItem::~CModelRegistrySessionItem",
    "tqqui::CModelRegistrySessionItem::m_UpdateCache",
    gNfyBuffer};

QString YesNo(bool value) { return value ? QString("Y") : QString("N"); }
}  // namespace

// The orphan table: items found at no session path by the last detectOrphaned().
struct CModelRegistrySessionItem::Impl {
  std::map<unsigned, CSessionItemRef> orphans;
};

CModelRegistrySessionItem::CModelRegistrySessionItem(ItemMode mode, QObject* parent)
    : CModelRegistryTable(kTABLE, parent), m_pImpl(new (std::nothrow) Impl), m_mode(mode) {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::CModelRegistrySessionItem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CModelRegistrySessionItem::~CModelRegistrySessionItem() { delete m_pImpl; }

void CModelRegistrySessionItem::detectOrphaned() {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::detectOrphaned");
  TQ_SERVICE_NEED_IMPL();
  beginResetModel();
  m_pImpl->orphans.clear();
  auto& session = tqcore::CCoreServiceManager::GetInstance().service<CCSSession>();
  for (unsigned id : cache()) {
    if (session.pathsForSessionItemID(id).isEmpty()) m_pImpl->orphans.emplace(id, CSessionItemRef(id));
  }
  endResetModel();
}

QVariant CModelRegistrySessionItem::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::data");
  TQ_SERVICE_NEED_IMPL(QVariant());
  if (!index.isValid() || index.row() >= static_cast<int>(cache().size())) return QVariant();
  const unsigned id = cache()[index.row()];
  auto& registry = Registry();
  if (!registry.contains(id)) return QVariant();
  CSessionItem& item = registry.itemByID(id);
  CSessionItemRef ref(id);
  const bool orphaned = m_pImpl->orphans.count(id) != 0;
  if (Qt::BackgroundRole == role) {
    const CSessionItem::Status status = item.status();
    switch (index.column()) {
      case 3:
        if (CSessionItem::DYING == status || CSessionItem::DEAD == status) return QColor(255, 0, 0, 255);
        if (CSessionItem::INITIALIZING == status || CSessionItem::LOADING == status) return QColor(255, 255, 0, 255);
        return QVariant();
      case 5: return ref.canLoad() ? QVariant(QColor(0, 255, 0, 255)) : QVariant();
      case 8: return ref.hasRawData() ? QVariant(QColor(0, 255, 0, 255)) : QVariant();
      case 13: return orphaned ? QVariant(QColor(255, 0, 0, 255)) : QVariant();
      default: return QVariant();
    }
  }
  if (Qt::DisplayRole != role) return QVariant();
  switch (index.column()) {
    case 0: return id;
    case 1: return item.name();
    case 2: return item.type();
    case 3: return QString(CSessionItem::StatusToString(item.status()));
    case 4: return static_cast<qulonglong>(item.creationTimestamp());
    case 5: return YesNo(ref.canLoad());
    case 6:
    case 7: return QVariant();
    case 8: return YesNo(ref.hasRawData());
    case 9: return ref.path();
    case 10: return ref.columnData().size();
    case 11: return item.clientCount();
    case 12: return item.listenerCount();
    case 13: return orphaned ? QString("Y") : QString("?");
    default: return QString("UNEXPECTED");
  }
}

}  // namespace tqqui
