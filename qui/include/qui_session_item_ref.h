#pragma once
// Value handle of a session item: holds only the id and looks the item up on every call, so a
// handle to an item that the registry has collected answers as the NIL item.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "core_expected.h"
#include "core_progress_info.h"
#include "qui_export.h"
#include "qui_session_item.h"

class QModelIndex;

namespace tqqui {

class TQQUI_API CSessionItemRef {
 public:
  // The NIL handle.
  CSessionItemRef();
  // An invalid id is the bug report "Explicit access to invalid id"; the handle keeps it.
  explicit CSessionItemRef(unsigned id);
  CSessionItemRef(const CSessionItemRef&) = default;
  CSessionItemRef(CSessionItemRef&&) = default;
  CSessionItemRef& operator=(const CSessionItemRef&) = default;
  CSessionItemRef& operator=(CSessionItemRef&&) = default;
  ~CSessionItemRef() = default;

  // The index's internal id is a session-tree node id.
  static CSessionItemRef FromIndex(const QModelIndex& index);
  static QString PathFromIndex(const QModelIndex& index);

  bool isNIL() const;
  unsigned id() const;
  QString name();
  QString label();
  QString description();
  QString type();
  QString path();
  QString firstPath();
  QList<QVariant> columnData();
  // Sets the column on the item and then tells its status listeners.
  void setColumnData(int column, const QVariant& value);
  CSessionItem::Status status();
  tqcore::CProgressInfo progress();
  tqcore::CExpected<bool> load(const QString& path, const std::function<bool(tqcore::CProgressInfo&)>& progress);
  bool canLoad() const;
  bool hasRawData() const;
  void rebuildByStatements(const QStringList& statements);
  QStringList serializationStatements() const;

 protected:
  void cleanup();
  const CSessionItemRawDataReader& rawData(CSessionItemFeature& feature);

 private:
  friend class CSessionItemFeature;
  // The registered item, or the NIL item.
  CSessionItem& resolve() const;
  unsigned m_id;
};

}  // namespace tqqui
