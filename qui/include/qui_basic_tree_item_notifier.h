#pragma once
// Listeners of a session tree, called synchronously in a fixed begin/end order, and the table
// that holds them by identifier.
#include <QString>
#include <map>

#include "qui_export.h"

namespace tqqui {

class TQQUI_API CBasicTreeItemListener {
 public:
  virtual ~CBasicTreeItemListener();
  // id is about to become / has become the last child of idTo.
  virtual void onAppendBegin(unsigned idTo, unsigned id) = 0;
  virtual void onAppendEnd(unsigned idTo, unsigned id) = 0;
  // id is about to leave / has left the children of idFrom.
  virtual void onRemoveBegin(unsigned idFrom, unsigned id) = 0;
  virtual void onRemoveEnd(unsigned idFrom, unsigned id) = 0;
  // The item data of id has been replaced.
  virtual void onItemChanged(unsigned id) = 0;
};

// Listeners by identifier (QString order); not owned. Each dispatch works on a snapshot, so
// listeners may add or remove listeners while they are called.
class TQQUI_API CBasicTreeItemNotifier {
 public:
  CBasicTreeItemNotifier();
  ~CBasicTreeItemNotifier();
  CBasicTreeItemNotifier(const CBasicTreeItemNotifier&) = delete;
  CBasicTreeItemNotifier& operator=(const CBasicTreeItemNotifier&) = delete;

  // An existing identifier gets the new listener in place of the old one.
  void listenerAdd(const QString& strID, CBasicTreeItemListener* pListener);
  void listenerRemove(const QString& strID);

 protected:
  friend class CBasicTreeItem;
  void notifyAppendBegin(unsigned idTo, unsigned id);
  void notifyAppendEnd(unsigned idTo, unsigned id);
  void notifyRemoveBegin(unsigned idFrom, unsigned id);
  void notifyRemoveEnd(unsigned idFrom, unsigned id);
  void notifyChange(unsigned id);

 private:
  template <typename Call>
  void dispatch(const Call& call);
  std::map<QString, CBasicTreeItemListener*> m_listeners;
};

}  // namespace tqqui
