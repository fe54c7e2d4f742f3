#pragma once
// Base of every item of the main application's session, and the NIL item that stands for the
// absence of one. Items are owned by the session-item registry and reached through
// CSessionItemRef handles outside the plug-in that makes them.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_progress_info.h"
#include "qui_export.h"
#include "qui_session_item_observers.h"

namespace tqqui {

class CSessionItemFeature;
class CSessionItemRawDataReader;

class TQQUI_API CSessionItem {
 public:
  using Status = SessionItemStatus;
  using enum SessionItemStatus;

  static constexpr unsigned kINVALID_ID = 0;
  static const QString kTYPETAG;  // "SessionItem"

  virtual ~CSessionItem();
  CSessionItem(const CSessionItem&) = delete;
  CSessionItem& operator=(const CSessionItem&) = delete;

  virtual QString name() = 0;
  virtual QString label();
  // The type name under which the item's factory is registered.
  virtual QString type() = 0;
  virtual QString description();
  virtual bool isNIL() const = 0;
  // Values shown in the columns of the session tree.
  virtual QList<QVariant> columnData() = 0;
  virtual void rebuildByStatements(const QStringList& statements);
  virtual QStringList serializationStatements() const;
  virtual void setColumnData(int column, const QVariant& value);
  // Called by the registry just before the item's factory destroys it.
  virtual void cleanup() = 0;
  virtual tqcore::CExpected<bool> load(const QString& path,
                                       const std::function<bool(tqcore::CProgressInfo&)>& progress) = 0;
  virtual bool canLoad() const = 0;
  virtual bool hasRawData() const = 0;
  virtual const CSessionItemRawDataReader& rawData(CSessionItemFeature& feature) = 0;

  // Not 0 and bit 28 (0x10000000) clear.
  static bool IsValid(unsigned id);
  // "UNDEFINED" .. "ERROR"; another value is the bug report "Unknown status" and "UNKNOWN".
  static const char* StatusToString(Status status);

  unsigned id() const;
  Status status() const;
  tqcore::CProgressInfo progress() const;
  // The only path of the item in the session (empty when it stands at none or at several).
  QString path();
  // The first path the session lists for the item (empty when none).
  QString firstPath();
  // Monotonic clock, nanoseconds; the attach time is 0 until the item is first attached.
  unsigned long long creationTimestamp() const;
  unsigned long long attachTimestamp() const;

  void clientAdd(CSessionItemClient& client);
  void clientRemove(CSessionItemClient& client);
  int clientCount() const;
  void enumerateClients(const std::function<void(CSessionItemClient&)>& fn);
  void statusListenerAdd(CSessionItemStatusListener& listener);
  void statusListenerRemove(CSessionItemStatusListener& listener);
  int listenerCount() const;
  void enumerateListeners(const std::function<void(CSessionItemStatusListener&)>& fn);

 protected:
  CSessionItem();
  void setID(unsigned id);
  // Stores the status and calls onStatusChanged; listeners hear of it at the next notifyChange.
  void setStatus(Status status);
  void setProgress(const tqcore::CProgressInfo& progress);
  // Tells every status listener, in ascending listener id, the current status.
  void notifyChange();
  void updateAttachTimestamp();
  virtual void onStatusChanged(Status newStatus, Status oldStatus);

 private:
  friend class CSessionItemCreator;
  friend class CSessionItemRef;
  friend class CCSSession;
  struct Impl;
  Impl* m_pImpl;
};

// The item that stands for no item: empty texts, nothing to load, no raw data.
class TQQUI_API CSessionItemNIL final : public CSessionItem {
 public:
  CSessionItemNIL();
  ~CSessionItemNIL() override;

  QString name() override;
  QString label() override;
  QString type() override;
  QString description() override;
  bool isNIL() const override;
  QList<QVariant> columnData() override;
  void rebuildByStatements(const QStringList& statements) override;
  QStringList serializationStatements() const override;
  void setColumnData(int column, const QVariant& value) override;
  void cleanup() override;
  tqcore::CExpected<bool> load(const QString& path,
                               const std::function<bool(tqcore::CProgressInfo&)>& progress) override;
  bool canLoad() const override;
  bool hasRawData() const override;
  // The bug report "This session item is NIL".
  const CSessionItemRawDataReader& rawData(CSessionItemFeature& feature) override;

  // The process-wide NIL item (made on first use).
  static CSessionItemNIL& Instance();

 protected:
  void onStatusChanged(Status newStatus, Status oldStatus) override;
};

}  // namespace tqqui
