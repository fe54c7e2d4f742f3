// The table models of the tree-item and session-item registries.
#include <QColor>

#include "qui_model_registry.h"
#include "qui_model_support.h"
#include "qui_test_support.h"
#include "qui_workspace_support.h"

namespace {

using namespace quitest;
using tqqui::CBasicTreeItem;
using tqqui::CModelRegistryBTItem;
using tqqui::CModelRegistrySessionItem;

class CNoHandler : public tqqui::CSessionItemNodeHandler {
 public:
  tqcore::CExpected<bool> onPathAdded(const QString&) override { return true; }
  tqcore::CExpected<bool> onPathRemoved(const QString&) override { return true; }
};

using RegistryModelTest = CQuiFixture;

QStringList Titles(const QAbstractItemModel& model) {
  QStringList titles;
  for (int c = 0; c < model.columnCount(); ++c) titles.append(model.headerData(c, Qt::Horizontal).toString());
  return titles;
}

QVariant Cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role);
}

TEST_F(RegistryModelTest, TreeItemRows) {
  // The session made its root node: clear the registry's view with a fresh tree of three.
  CModelRegistryBTItem model;
  CModelWatch watch(&model);
  const int before = model.rowCount();
  auto root = CBasicTreeItem::Create(QList<QVariant>{QVariant("root")}, 0);
  auto child = CBasicTreeItem::Create(QString("kid"), root.get());
  auto grandchild = CBasicTreeItem::Create(QString("grandkid"), child.get());
  ASSERT_EQ(before + 3, model.rowCount());
  EXPECT_EQ((QStringList{"ID", "Name", "Parent", "NC", "Path", "RootID"}), Titles(model));
  EXPECT_FALSE(model.headerData(6, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

  // Ascending identifiers: the three new nodes are the last rows.
  const int r = before;
  EXPECT_EQ(root.get(), Cell(model, r, 0).toUInt());
  EXPECT_EQ(child.get(), Cell(model, r + 1, 0).toUInt());
  EXPECT_EQ(grandchild.get(), Cell(model, r + 2, 0).toUInt());
  EXPECT_EQ("kid", Cell(model, r + 1, 1).toString());
  EXPECT_EQ("", Cell(model, r, 2).toString());
  EXPECT_EQ("root", Cell(model, r + 1, 2).toString());
  EXPECT_EQ("kid/grandkid", Cell(model, r + 2, 4).toString());
  EXPECT_EQ(root.get(), Cell(model, r + 2, 5).toUInt());
  // "NC" counts a child listed twice twice.
  nodes->itemByID(child.get()).appendChild(grandchild.get());
  EXPECT_EQ(2, Cell(model, r + 1, 3).toInt());
  EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, model.flags(model.index(0, 0)));
  EXPECT_EQ(0, model.rowCount(model.index(0, 0)));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(RegistryModelTest, TreeItemRowsWithANodeHandlerAreGrey) {
  const unsigned id = NewItem();
  ASSERT_FALSE(session->addItem("A/B", id).isError());
  CNoHandler handler;
  ASSERT_FALSE(session->nodeHandlerRegister("A/B", handler).isError());
  CModelRegistryBTItem model;
  const unsigned node = session->nodeByPath("A/B");
  for (int row = 0; row < model.rowCount(); ++row) {
    const bool handled = Cell(model, row, 0).toUInt() == node;
    for (int column = 0; column < model.columnCount(); ++column) {
      const QVariant colour = Cell(model, row, column, Qt::BackgroundRole);
      if (handled) {
        EXPECT_EQ(QColor(180, 180, 180, 255), colour.value<QColor>()) << row << "," << column;
      } else {
        EXPECT_FALSE(colour.isValid()) << row << "," << column;
      }
    }
  }
}

TEST_F(RegistryModelTest, SessionItemRowsFollowTheRegistry) {
  const unsigned i1 = NewItem(), i2 = NewItem(), i3 = NewItem();
  CModelRegistrySessionItem model;
  CModelWatch watch(&model);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  ASSERT_EQ(3, model.rowCount());
  EXPECT_EQ(i1, Cell(model, 0, 0).toUInt());
  EXPECT_EQ(i2, Cell(model, 1, 0).toUInt());
  EXPECT_EQ(i3, Cell(model, 2, 0).toUInt());
  const unsigned i4 = NewItem();
  EXPECT_EQ(1, resets.count());
  ASSERT_EQ(4, model.rowCount());
  EXPECT_EQ(i4, Cell(model, 3, 0).toUInt());
  ASSERT_FALSE(items->itemRemove(i2).isError());
  EXPECT_EQ(2, resets.count());
  ASSERT_EQ(3, model.rowCount());
  EXPECT_EQ(i3, Cell(model, 1, 0).toUInt());
  EXPECT_EQ((QStringList{"ID", "Name", "Type", "Status", "TS", "L", "S", "V", "D", "MainPath", "CoC", "ClC", "LiC",
                         "Orphaned"}),
            Titles(model));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(RegistryModelTest, SessionItemColumns) {
  const unsigned id = NewItem({QVariant("c1"), QVariant("c2"), QVariant("c3")});
  ASSERT_FALSE(session->addItem("Dir/leaf", id).isError());
  Item(id).withRawData = true;
  Item(id).setStatus(tqqui::CSessionItem::LOADING);
  CModelRegistrySessionItem model;
  ASSERT_EQ(1, model.rowCount());
  EXPECT_EQ("item1", Cell(model, 0, 1).toString());
  EXPECT_EQ("TestItem", Cell(model, 0, 2).toString());
  EXPECT_EQ("LOADING", Cell(model, 0, 3).toString());
  EXPECT_EQ(Item(id).creationTimestamp(), Cell(model, 0, 4).toULongLong());
  EXPECT_EQ("Y", Cell(model, 0, 5).toString());
  EXPECT_FALSE(Cell(model, 0, 6).isValid());
  EXPECT_FALSE(Cell(model, 0, 7).isValid());
  EXPECT_EQ("Y", Cell(model, 0, 8).toString());
  EXPECT_EQ("Dir/leaf", Cell(model, 0, 9).toString());
  EXPECT_EQ(3, Cell(model, 0, 10).toInt());
  EXPECT_EQ(0, Cell(model, 0, 11).toInt());
  EXPECT_EQ(1, Cell(model, 0, 12).toInt());
  EXPECT_EQ("?", Cell(model, 0, 13).toString());

  struct SColour {
    tqqui::CSessionItem::Status status;
    int column;
    QVariant colour;
  };
  const QVariant red = QColor(255, 0, 0, 255), yellow = QColor(255, 255, 0, 255), green = QColor(0, 255, 0, 255);
  const std::vector<SColour> colours = {
      {tqqui::CSessionItem::LOADING, 3, yellow}, {tqqui::CSessionItem::INITIALIZING, 3, yellow},
      {tqqui::CSessionItem::DYING, 3, red},      {tqqui::CSessionItem::DEAD, 3, red},
      {tqqui::CSessionItem::ERROR, 3, QVariant()}, {tqqui::CSessionItem::READY, 3, QVariant()},
      {tqqui::CSessionItem::READY, 5, green},    {tqqui::CSessionItem::READY, 8, green},
      {tqqui::CSessionItem::READY, 0, QVariant()}, {tqqui::CSessionItem::READY, 13, QVariant()},
  };
  for (const SColour& c : colours) {
    Item(id).setStatus(c.status);
    EXPECT_EQ(c.colour, Cell(model, 0, c.column, Qt::BackgroundRole))
        << tqqui::CSessionItem::StatusToString(c.status) << " column " << c.column;
  }
  Item(id).withRawData = false;
  EXPECT_EQ("N", Cell(model, 0, 8).toString());
  EXPECT_FALSE(Cell(model, 0, 8, Qt::BackgroundRole).isValid());
  EXPECT_FALSE(Cell(model, 0, 1, Qt::ToolTipRole).isValid());
}

TEST_F(RegistryModelTest, OrphansAreMarkedOnRequest) {
  const unsigned placed = NewItem();
  const unsigned orphan = NewItem();
  ASSERT_FALSE(session->addItem("here", placed).isError());
  CModelRegistrySessionItem model;
  CModelWatch watch(&model);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  EXPECT_EQ("?", Cell(model, 0, 13).toString());
  EXPECT_EQ("?", Cell(model, 1, 13).toString());
  model.detectOrphaned();
  EXPECT_EQ(1, resets.count());
  ASSERT_EQ(orphan, Cell(model, 1, 0).toUInt());
  EXPECT_EQ("?", Cell(model, 0, 13).toString());
  EXPECT_FALSE(Cell(model, 0, 13, Qt::BackgroundRole).isValid());
  EXPECT_EQ("Y", Cell(model, 1, 13).toString());
  EXPECT_EQ(QColor(255, 0, 0, 255), Cell(model, 1, 13, Qt::BackgroundRole).value<QColor>());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(RegistryModelTest, ModelsSubscribeUnderTheirAddressAndLeaveOnDestruction) {
  auto& nfy = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  std::string subscriber;
  {
    CModelRegistrySessionItem model;
    char text[128];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(&model));
    subscriber = text;
    // Subscribing again under the model's text is refused: it is taken.
    auto again = nfy.subscribe(tqqui::CCSSessionItemRegistry::kEV_ITEM_ADDED, subscriber.c_str(),
                               [](const char*, const char*, const tqcore::CBuffer&) {});
    EXPECT_TRUE(again.isError());
    (void)again.error();
  }
  auto freed = nfy.subscribe(tqqui::CCSSessionItemRegistry::kEV_ITEM_ADDED, subscriber.c_str(),
                             [](const char*, const char*, const tqcore::CBuffer&) {});
  EXPECT_FALSE(freed.isError());
  EXPECT_FALSE(nfy.unsubscribe(tqqui::CCSSessionItemRegistry::kEV_ITEM_ADDED, subscriber.c_str()).isError());
}

TEST_F(RegistryModelTest, RefusedUnsubscriptionsAreLogged) {
  CCaptureLogger logger;
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  tqcore::CCSLogger& original = services.service<tqcore::CCSLogger>();
  SwapService(tqcore::CCSLogger::Type(), logger);
  {
    auto model = std::make_unique<CModelRegistryBTItem>();
    char text[128];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(model.get()));
    auto& nfy = services.service<tqcore::CCSNotifier>();
    ASSERT_FALSE(nfy.unsubscribe(tqqui::CCSBasicTreeItemRegistry::kEV_ITEM_ADDED, text).isError());
    model.reset();
  }
  SwapService(tqcore::CCSLogger::Type(), original);
  size_t refused = 0;
  for (const std::string& line : logger.lines) {
    if (line.rfind("nfy.unsubscribe( CCSBasicTreeItemRegistry::kEV_ITEM_ADDED , NfyID(this)) E=", 0) == 0) ++refused;
    EXPECT_EQ(std::string::npos, line.find("kEV_ITEM_REMOVED")) << line;
  }
  EXPECT_EQ(1u, refused);
}

}  // namespace
