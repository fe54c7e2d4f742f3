// Listener table of a session tree.
#include "qui_basic_tree_item_notifier.h"

#include <vector>

#include "core_abort.h"
#include "qui_modules.h"

TQQUI_TRACE_MODULE(BasicTreeItemNotifier);

namespace tqqui {

CBasicTreeItemListener::~CBasicTreeItemListener() = default;

CBasicTreeItemNotifier::CBasicTreeItemNotifier() = default;
CBasicTreeItemNotifier::~CBasicTreeItemNotifier() = default;

void CBasicTreeItemNotifier::listenerAdd(const QString& strID, CBasicTreeItemListener* pListener) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::listenerAdd");
  TQ_BUG_IF(nullptr == pListener, "Listener cannot be NULL");
  TQ_BUG_IF(strID.isEmpty(), "Identifier cannot be empty");
  if (nullptr == pListener || strID.isEmpty()) return;
  m_listeners[strID] = pListener;
}

void CBasicTreeItemNotifier::listenerRemove(const QString& strID) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::listenerRemove");
  TQ_BUG_IF(strID.isEmpty(), "Identifier cannot be empty");
  m_listeners.erase(strID);
}

template <typename Call>
void CBasicTreeItemNotifier::dispatch(const Call& call) {
  // A snapshot: listeners may add or remove listeners while they are called.
  std::vector<CBasicTreeItemListener*> snapshot;
  snapshot.reserve(m_listeners.size());
  for (const auto& entry : m_listeners) snapshot.push_back(entry.second);
  for (CBasicTreeItemListener* pListener : snapshot) call(*pListener);
}

void CBasicTreeItemNotifier::notifyAppendBegin(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::notifyAppendBegin");
  dispatch([&](CBasicTreeItemListener& l) { l.onAppendBegin(idTo, id); });
}

void CBasicTreeItemNotifier::notifyAppendEnd(unsigned idTo, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::notifyAppendEnd");
  dispatch([&](CBasicTreeItemListener& l) { l.onAppendEnd(idTo, id); });
}

void CBasicTreeItemNotifier::notifyRemoveBegin(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::notifyRemoveBegin");
  dispatch([&](CBasicTreeItemListener& l) { l.onRemoveBegin(idFrom, id); });
}

void CBasicTreeItemNotifier::notifyRemoveEnd(unsigned idFrom, unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::notifyRemoveEnd");
  dispatch([&](CBasicTreeItemListener& l) { l.onRemoveEnd(idFrom, id); });
}

void CBasicTreeItemNotifier::notifyChange(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CBasicTreeItemNotifier::notifyChange");
  dispatch([&](CBasicTreeItemListener& l) { l.onItemChanged(id); });
}

}  // namespace tqqui
