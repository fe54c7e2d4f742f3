#pragma once
// Node of the session tree: addressed by a 32-bit identifier, held by the tree-item registry,
// with one row of display values and the ordered identifiers of its children. Every change is
// announced through the notifier of the tree's root (or of the item, once it has its own).
#include <QList>
#include <QString>
#include <QVariant>

#include "core_expected.h"
#include "qui_basic_tree_item_notifier.h"
#include "qui_export.h"
#include "qui_session_item.h"
#include "qui_session_item_observers.h"

namespace tqqui {

class TQQUI_API CBasicTreeItem : public CSessionItemStatusListener {
 public:
  static constexpr unsigned kINVALID_ID = 0;
  static const QString kTYPETAG;  // "NONE"

  ~CBasicTreeItem() override;

  // A new item under idP (a new root when idP is not valid); returns its identifier.
  static tqcore::CExpected<unsigned> Create(const QList<QVariant>& data, unsigned idP);
  static tqcore::CExpected<unsigned> Create(const QString& name, unsigned idP);
  // Moves the item and its subtree to the registry's removed set; sends no listener call and
  // leaves the parent's children alone (callers detach first with removeChild).
  static tqcore::CExpected<bool> Destroy(unsigned id);
  // Not 0 and bit 28 (0x10000000) clear.
  static bool IsValid(unsigned id);

  // Redraws the row from the item's column data (column 0 stays).
  void onStatusChanged(CSessionItem::Status status, CSessionItem& item) override;
  virtual QString treeItemType();
  // Column 0 as text.
  virtual QString name();

  void appendChild(unsigned idItem);
  // Announces begin and end even when idItem is no child; removes every occurrence.
  void removeChild(unsigned idItem);
  void clear();
  unsigned child(int row);
  int childCount();
  int row();

  void setItemData(const QList<QVariant>& data);
  QVariant data(int column);
  int columnCount();

  unsigned id();
  unsigned parentItem();
  unsigned rootItem();
  bool isRootNode();
  bool isDeleted();

  // Names from below the root down to the item, joined with "/"; empty for a root.
  QString path();
  // The node at a "/"-separated path below this item, or kINVALID_ID.
  unsigned itemByPath(const QString& strPath);

  void listenerAdd(const QString& strID, CBasicTreeItemListener* pListener);
  void listenerRemove(const QString& strID);
  CBasicTreeItemNotifier* notifierRoot();

 protected:
  explicit CBasicTreeItem(unsigned idP);
  void notifyAppendBegin(unsigned idTo, unsigned id);
  void notifyAppendEnd(unsigned idTo, unsigned id);
  void notifyRemoveBegin(unsigned idFrom, unsigned id);
  void notifyRemoveEnd(unsigned idFrom, unsigned id);
  void notifyChange(unsigned id);

 private:
  void m_SetupNotifier();
  void m_TeardownNotifier();
  // The notifier a notification of this item goes through (bug report when there is none).
  CBasicTreeItemNotifier* notifierFor();

  unsigned m_id = kINVALID_ID;
  QList<unsigned> m_children;
  QList<QVariant> m_itemData;
  unsigned m_idParent = kINVALID_ID;
  unsigned m_idRoot = kINVALID_ID;
  CBasicTreeItemNotifier* m_pNotifier = nullptr;
  unsigned m_flags = 0;
};

}  // namespace tqqui
