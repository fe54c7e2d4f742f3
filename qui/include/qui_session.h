#pragma once
// The main application's session: a tree of named places (paths below an invisible root) at
// which session items are shown, possibly at several (links); node handlers bound to a path
// hear of links added below it and removed from it; and the session mode.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"
#include "qui_session_item_ref.h"

namespace tqqui {

class CSessionItemNodeHandler;

class TQQUI_API CCSSession : public tqcore::CCoreService {
 public:
  enum Mode { kMODE_LOCAL = 0, kMODE_SYSTEM = 1 };

  CCSSession();
  // Destroys the root node and everything below it; handlers and items are not told.
  ~CCSSession() override;
  CCSSession(const CCSSession&) = delete;
  CCSSession& operator=(const CCSSession&) = delete;

  static const char* Type() { return "tqqui::CCSSession"; }
  const char* type() const override { return Type(); }

  tqcore::CExpected<bool> addItem(const QString& path, unsigned int id);
  tqcore::CExpected<bool> removeItem(const QString& path);
  tqcore::CExpected<bool> addLink(const QString& path, unsigned int id);
  tqcore::CExpected<bool> addLinkWithParent(const QString& path, unsigned int id);
  tqcore::CExpected<bool> removeLink(const QString& path);
  tqcore::CExpected<bool> copy(const QString& src, const QString& dst);
  tqcore::CExpected<bool> copyWithParent(const QString& src, const QString& dst);
  // The four below always fail with "Not implemented yet".
  tqcore::CExpected<bool> move(const QString& src, const QString& dst);
  tqcore::CExpected<bool> removeItems(unsigned int id);
  tqcore::CExpected<bool> serialize(const QString& a, const QString& b);
  tqcore::CExpected<bool> deserialize(const QString& a, const QString& b);

  CSessionItemRef item(const QString& path);
  QStringList pathsForSessionItemID(unsigned int id);
  QStringList pathsForSessionItemType(const QString& type);
  QList<CSessionItemRef> searchTextInPath(const QString& text, const QString& root);
  QList<CSessionItemRef> searchTextInPath(const QString& text, const QString& root, int flags);

  tqcore::CExpected<bool> nodeHandlerRegister(const QString& path, CSessionItemNodeHandler& handler);
  tqcore::CExpected<bool> nodeHandlerUnregister(const QString& path, const QString& handlerId);
  // 1 when a handler was ever bound to exactly this path, else 0.
  uint64_t nodeHandlerCountFor(const QString& path);
  void enumerateNodeHandlersFor(const QString& path, const std::function<void(CSessionItemNodeHandler&)>& fn);

  Mode mode() const;
  void setMode(Mode mode);

 protected:
  friend class CSessionItemRef;
  friend class CAttributes;
  friend class CModelSessionItem;
  unsigned rootNode();
  unsigned nodeByPath(const QString& path);
  tqcore::CExpected<bool> nodeCreate(const QString& path, const QList<QVariant>& columns);
  tqcore::CExpected<bool> nodeDestroy(unsigned int node);
  CSessionItemRef sessionItemForNode(unsigned int node);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
