#pragma once
// Walks from an item to its children, its parent and its named sub-items in the session tree.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

#include "qui_export.h"
#include "qui_session_item_ref.h"

namespace tqqui {

class TQQUI_API CAttributes {
 public:
  // Items at the child nodes of the item's first path, in child order.
  static QList<CSessionItemRef> ChildrenOf(unsigned id);
  // The item at the parent node of the item's first path; paths receives all its paths.
  static CSessionItemRef Parent(unsigned id, QStringList& paths);
  // Column `column` of the sub-item `name` under each path of the item.
  static QList<QVariant> Get(const QString& name, unsigned id, int column);
  // Always empty.
  static QList<std::pair<unsigned, QList<QVariant>>> DecodedRawData(const QString& name, unsigned id,
                                                                     CSessionItemFeature& feature);

  CAttributes& operator=(const CAttributes&) { return *this; }
};

}  // namespace tqqui
