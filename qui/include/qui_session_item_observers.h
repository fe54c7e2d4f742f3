#pragma once
// Objects that attach to session items (clients, status listeners) and to session paths (node
// handlers). None owns what it attaches to nor is owned by it: whoever registers one keeps it
// alive until it is removed again.
#include <QObject>
#include <QString>
#include <cstdint>

#include "core_expected.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItem;

// Status of a session item (one byte); CSessionItem::Status names the same type.
enum class SessionItemStatus : uint8_t {
  UNDEFINED = 0,
  INITIALIZING = 1,
  INITIALIZED = 2,
  LOADING = 3,
  LOADED = 4,
  READY = 5,
  DYING = 6,
  DEAD = 7,
  ERROR = 8,
};

// Declares the use of an item; an item with clients is never collected.
class TQQUI_API CSessionItemClient : public QObject {
  Q_OBJECT

 public:
  CSessionItemClient() = default;
  ~CSessionItemClient() override;
  virtual tqcore::CExpected<bool> clientSetup() = 0;
  virtual tqcore::CExpected<bool> clientReset() = 0;
  // The object's address: the key under which an item lists its clients.
  unsigned long long id() const { return reinterpret_cast<uintptr_t>(this); }
};

// Told by an item's notifyChange().
class TQQUI_API CSessionItemStatusListener : public QObject {
  Q_OBJECT

 public:
  CSessionItemStatusListener() = default;
  ~CSessionItemStatusListener() override;
  virtual void onStatusChanged(SessionItemStatus status, CSessionItem& item) = 0;
  // The object's address: the key under which an item lists its status listeners.
  unsigned long long id() const { return reinterpret_cast<uintptr_t>(this); }
};

// Bound to a session path; told when items are linked below it or unlinked from it.
class TQQUI_API CSessionItemNodeHandler {
 public:
  virtual ~CSessionItemNodeHandler();
  virtual tqcore::CExpected<bool> onPathAdded(const QString& path) = 0;
  virtual tqcore::CExpected<bool> onPathRemoved(const QString& path) = 0;
  // The object's address as a decimal number.
  QString id() const { return QString("%1").arg(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(this)), 0, 10); }
};

}  // namespace tqqui
