#pragma once
// Qt table models over the session side's two registries, one row per active item in ascending
// identifier order. Each keeps a cache of the registry's identifiers, refilled whenever the
// registry announces an addition or a removal (a model reset).
#include <QAbstractTableModel>
#include <vector>

#include "qui_export.h"

namespace tqqui {

namespace detail {
struct SRegistryTable;
}

// What both models share: the subscriptions, the cache, the titles and the live row count.
class TQQUI_API CModelRegistryTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Leaves the registry's events (a refused unsubscription is logged).
  ~CModelRegistryTable() override;

  // The registry's live count below the invalid parent; 0 below any item (a table).
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // The column titles, horizontal and display role only.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 protected:
  // Subscribes to the registry's two events and fills the cache.
  CModelRegistryTable(const detail::SRegistryTable& table, QObject* parent);
  // The cached identifiers, in the registry's order.
  const std::vector<unsigned>& cache() const { return m_cache; }

 private:
  void m_UpdateCache();
  const detail::SRegistryTable& m_table;
  std::vector<unsigned> m_cache;
};

// Active basic tree items: "ID", "Name", "Parent", "NC", "Path", "RootID"; rows whose path has
// a node handler in the session are grey.
class TQQUI_API CModelRegistryBTItem : public CModelRegistryTable {
  Q_OBJECT

 public:
  // Kept for derived models; the model does not read it.
  enum ItemMode : int { kITEM_MODE_DEFAULT = 1 };

  explicit CModelRegistryBTItem(ItemMode mode = kITEM_MODE_DEFAULT, QObject* parent = nullptr);
  ~CModelRegistryBTItem() override;

  ItemMode itemMode() const { return m_mode; }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
  ItemMode m_mode;
};

// Active session items: "ID", "Name", "Type", "Status", "TS", "L", "S", "V", "D", "MainPath",
// "CoC", "ClC", "LiC", "Orphaned"; detectOrphaned() marks the items at no session path.
class TQQUI_API CModelRegistrySessionItem : public CModelRegistryTable {
  Q_OBJECT

 public:
  enum ItemMode : int { kITEM_MODE_DEFAULT = 1 };

  explicit CModelRegistrySessionItem(ItemMode mode = kITEM_MODE_DEFAULT, QObject* parent = nullptr);
  ~CModelRegistrySessionItem() override;

  ItemMode itemMode() const { return m_mode; }
  // Refills the orphan table from the session's paths (a model reset).
  void detectOrphaned();
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
  ItemMode m_mode;
};

}  // namespace tqqui
