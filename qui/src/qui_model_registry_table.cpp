// What the two registry table models share. Each operation traces and logs in the module of
// the model's own source (the table it was given).
#include <QString>
#include <QVariant>
#include <cstdio>

#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "qui_model_registry.h"
#include "qui_model_registry_impl.h"

namespace tqqui {

namespace {
// "%p" of the model, in the text buffer of the model's source (used only during the calls).
const char* NfyID(const detail::SRegistryTable& table, const void* model) {
  std::snprintf(table.nfyBuffer, 128, "%p", model);
  return table.nfyBuffer;
}
}  // namespace

CModelRegistryTable::CModelRegistryTable(const detail::SRegistryTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {
  tqcore::CCoreTrace ___ct(m_table.constructorScope, m_table.module);
  auto& nfy = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  const auto refresh = [this](const char*, const char*, const tqcore::CBuffer&) { m_UpdateCache(); };
  // A refused subscription is left to the core's rule on unexamined errors.
  nfy.subscribe(m_table.added, NfyID(m_table, this), refresh);
  nfy.subscribe(m_table.removed, NfyID(m_table, this), refresh);
  m_UpdateCache();
}

CModelRegistryTable::~CModelRegistryTable() {
  tqcore::CCoreTrace ___ct(m_table.destructorScope, m_table.module);
  auto& nfy = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  const std::pair<const char*, const char*> calls[] = {{m_table.added, m_table.addedCall},
                                                       {m_table.removed, m_table.removedCall}};
  for (const auto& [event, call] : calls) {
    auto removed = nfy.unsubscribe(event, NfyID(m_table, this));
    if (removed.isError()) ___ct.logE(nullptr, "%s E=%s", call, removed.error().message());
  }
}

void CModelRegistryTable::m_UpdateCache() {
  tqcore::CCoreTrace ___ct(m_table.updateScope, m_table.module);
  beginResetModel();
  if (m_cache.size() != m_table.count()) {
    m_cache.clear();
    m_table.enumerate([this](unsigned id) { m_cache.push_back(id); });
  }
  endResetModel();
}

int CModelRegistryTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_table.count());
}

int CModelRegistryTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.columns; }

QVariant CModelRegistryTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_table.columns)
    return QVariant();
  return QString(m_table.titles[section]);
}

Qt::ItemFlags CModelRegistryTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace tqqui
