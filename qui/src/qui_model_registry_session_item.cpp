// The table model of the session-item registry, with its orphan table.
#include <QColor>
#include <map>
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
const detail::SRegistryEvents kEVENTS = {
    CCSSessionItemRegistry::kEV_ITEM_ADDED, CCSSessionItemRegistry::kEV_ITEM_REMOVED,
    "nfy.unsubscribe( CCSSessionItemRegistry::kEV_ITEM_ADDED , NfyID(this))",
    "nfy.unsubscribe( CCSSessionItemRegistry::kEV_ITEM_REMOVED, NfyID(this))"};

CCSSessionItemRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSSessionItemRegistry>();
}

QString YesNo(bool value) { return value ? QString("Y") : QString("N"); }
}  // namespace

// The orphan table: items found at no session path by the last detectOrphaned().
struct CModelRegistrySessionItem::Impl {
  std::map<unsigned, CSessionItemRef> orphans;
};

CModelRegistrySessionItem::CModelRegistrySessionItem(ItemMode mode, QObject* parent)
    : QAbstractTableModel(parent), m_pImpl(new (std::nothrow) Impl), m_mode(mode) {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::CModelRegistrySessionItem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  detail::SubscribeRegistry(kEVENTS, detail::NfyID(gNfyBuffer, this), [this] { m_UpdateCache(); });
  m_UpdateCache();
}

CModelRegistrySessionItem::~CModelRegistrySessionItem() {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::~CModelRegistrySessionItem");
  detail::UnsubscribeRegistry(kEVENTS, detail::NfyID(gNfyBuffer, this), ___ct);
  delete m_pImpl;
}

void CModelRegistrySessionItem::m_UpdateCache() {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::m_UpdateCache");
  beginResetModel();
  detail::RefillCache(m_cache, Registry());
  endResetModel();
}

void CModelRegistrySessionItem::detectOrphaned() {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::detectOrphaned");
  TQ_SERVICE_NEED_IMPL();
  beginResetModel();
  m_pImpl->orphans.clear();
  auto& session = tqcore::CCoreServiceManager::GetInstance().service<CCSSession>();
  for (unsigned id : m_cache) {
    if (session.pathsForSessionItemID(id).isEmpty()) m_pImpl->orphans.emplace(id, CSessionItemRef(id));
  }
  endResetModel();
}

int CModelRegistrySessionItem::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Registry().count());
}

int CModelRegistrySessionItem::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(std::size(kTITLES));
}

QVariant CModelRegistrySessionItem::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelRegistrySessionItem::data");
  TQ_SERVICE_NEED_IMPL(QVariant());
  if (!index.isValid() || index.row() >= static_cast<int>(m_cache.size())) return QVariant();
  const unsigned id = m_cache[index.row()];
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

QVariant CModelRegistrySessionItem::headerData(int section, Qt::Orientation orientation, int role) const {
  return detail::ColumnTitle(kTITLES, section, orientation, role);
}

Qt::ItemFlags CModelRegistrySessionItem::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace tqqui
