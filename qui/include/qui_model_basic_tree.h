#pragma once
// Qt item models over the session tree. CModelBasicTree shows the subtree below one tree item
// (its children are the top-level rows) and follows the tree's notifications; every index
// carries the tree item identifier of its row. CModelSessionItem roots itself at a session path
// and shows the label and description of the session item behind each node.
#include <QAbstractItemModel>
#include <QString>

#include "qui_basic_tree_item_notifier.h"
#include "qui_export.h"
#include "qui_session_item_ref.h"

namespace tqqui {

class TQQUI_API CModelBasicTree : public QAbstractItemModel, public CBasicTreeItemListener {
  Q_OBJECT

 public:
  explicit CModelBasicTree(QObject* parent = nullptr);
  ~CModelBasicTree() override;

  // Moves the model to another root (a full reset); an invalid id empties it.
  void setRootItem(unsigned id);
  unsigned rootItem() const;
  // A full reset on the same root.
  void update();
  // The index of the tree item's row (column 0); invalid for the root, for an invalid id and for
  // an item outside the model. Without a valid root, the bug report "Invalid root".
  QModelIndex index(unsigned id) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The root item's values are the column titles.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void onAppendBegin(unsigned idTo, unsigned id) override;
  void onAppendEnd(unsigned idTo, unsigned id) override;
  void onRemoveBegin(unsigned idFrom, unsigned id) override;
  void onRemoveEnd(unsigned idFrom, unsigned id) override;
  void onItemChanged(unsigned id) override;

 private:
  enum class Pending { kNONE, kINSERT, kREMOVE, kRESET };
  // The decimal address under which the model listens at its root.
  QString listenerID() const;
  // The index below which rows of idParent are announced; false when idParent is not shown.
  bool announcedParent(unsigned idParent, QModelIndex& parentIndex) const;
  // Ends the announcement a begin of the model opened, if one is open.
  void m_EndAnnouncement();

  unsigned m_idRoot;
  // True between a begin the model issued and its end.
  bool m_bUpdate = false;
  Pending m_pending = Pending::kNONE;
  // The child last announced as appended and its parent: the tree announces an append before
  // the registry holds the new item, so the model answers its parent from here until then.
  unsigned m_idAppended = 0;
  unsigned m_idAppendedTo = 0;
};

class TQQUI_API CModelSessionItem : public CModelBasicTree {
  Q_OBJECT

 public:
  // Starts on the session's root node; the session service must be registered.
  explicit CModelSessionItem(QObject* parent = nullptr);
  ~CModelSessionItem() override;

  // A path that names no node changes nothing; the empty path returns to the session's root.
  void setRootPath(const QString& path);
  QString rootPath() const;
  void update();

  CSessionItemRef itemFromIndex(const QModelIndex& index) const;
  // The row of the node at the item's first session path; invalid when there is none.
  QModelIndex indexFromItem(const CSessionItemRef& item) const;

  using CModelBasicTree::index;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  // Column 0: the item's label for the display role and its description for the tooltip role,
  // when not empty; otherwise what the basic tree shows.
  QVariant data(const QModelIndex& index, int role) const override;
  // Section 0: the label of the item at the root path, when it has one.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
  QString m_rootPath;
};

}  // namespace tqqui
