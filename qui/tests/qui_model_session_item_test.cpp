// The session model over the session tree, watched by Qt's model checker.
#include "qui_model_basic_tree.h"
#include "qui_model_support.h"
#include "qui_test_support.h"

namespace {

using namespace quitest;
using tqqui::CModelSessionItem;
using tqqui::CSessionItemRef;

// Items at "P" (label "LP"), "P/X" (label "Lx", description "Dx"), "P/Y" (no texts) and "Q/Z"
// ("Q" is a node without an item).
class SessionModelTest : public CQuiFixture {
 protected:
  void SetUp() override {
    CQuiFixture::SetUp();
    p = Place("P", "LP", "");
    x = Place("P/X", "Lx", "Dx");
    y = Place("P/Y", "", "");
    z = Place("Q/Z", "", "");
  }
  unsigned Place(const QString& path, const QString& label, const QString& description) {
    const unsigned id = NewItem();
    Item(id).labelText = label;
    Item(id).descriptionText = description;
    auto added = session->addItem(path, id);
    if (added.isError()) ADD_FAILURE() << added.error().message();
    return id;
  }
  QModelIndex At(CModelSessionItem& model, const QString& path) { return model.index(session->nodeByPath(path)); }
  unsigned p = 0, x = 0, y = 0, z = 0;
};

TEST_F(SessionModelTest, LabelsDescriptionsAndNames) {
  CModelSessionItem model;
  CModelWatch watch(&model);
  EXPECT_EQ(2, model.rowCount());
  EXPECT_EQ(session->rootNode(), model.rootItem());
  EXPECT_TRUE(model.rootPath().isEmpty());
  const QModelIndex ix = At(model, "P/X");
  ASSERT_TRUE(ix.isValid());
  EXPECT_EQ("Lx", model.data(ix, Qt::DisplayRole).toString());
  EXPECT_EQ("Dx", model.data(ix, Qt::ToolTipRole).toString());
  // Empty label: the node's name; empty description: nothing.
  const QModelIndex iy = At(model, "P/Y");
  EXPECT_EQ("Y", model.data(iy, Qt::DisplayRole).toString());
  EXPECT_FALSE(model.data(iy, Qt::ToolTipRole).isValid());
  // A node without an item shows its name.
  const QModelIndex iq = At(model, "Q");
  EXPECT_EQ("Q", model.data(iq, Qt::DisplayRole).toString());
  EXPECT_FALSE(model.data(iq, Qt::ToolTipRole).isValid());
  EXPECT_TRUE(model.hasChildren(iq));
  EXPECT_FALSE(model.hasChildren(At(model, "Q/Z")));
  // Other columns: the node's values.
  EXPECT_EQ(model.index(ix.row(), 1, ix.parent()).data(Qt::DisplayRole), QVariant("c1"));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(SessionModelTest, ItemsAndIndexes) {
  CModelSessionItem model;
  const QModelIndex ix = At(model, "P/X");
  EXPECT_EQ(x, model.itemFromIndex(ix).id());
  EXPECT_TRUE(model.itemFromIndex(At(model, "Q")).isNIL());
  EXPECT_EQ(ix, model.indexFromItem(CSessionItemRef(x)));
  // A NIL handle has no path to ask for: the handle's own report.
  EXPECT_REPORT(model.indexFromItem(CSessionItemRef()), "Accessing to a NIL SessionItemRef");
  const unsigned nowhere = NewItem();
  EXPECT_FALSE(model.indexFromItem(CSessionItemRef(nowhere)).isValid());
}

TEST_F(SessionModelTest, RootPath) {
  CModelSessionItem model;
  CModelWatch watch(&model);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  model.setRootPath("P/none");
  EXPECT_EQ(0, resets.count());
  EXPECT_TRUE(model.rootPath().isEmpty());
  EXPECT_EQ(session->rootNode(), model.rootItem());

  model.setRootPath("P");
  EXPECT_EQ(1, resets.count());
  EXPECT_EQ("P", model.rootPath());
  EXPECT_EQ(2, model.rowCount());
  EXPECT_EQ("Lx", model.data(model.index(0, 0), Qt::DisplayRole).toString());
  // The label of the item at the root path heads column 0, in both orientations.
  EXPECT_EQ("LP", model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
  EXPECT_EQ("LP", model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString());
  model.update();
  EXPECT_EQ(2, resets.count());
  EXPECT_EQ("P", model.rootPath());

  model.setRootPath("Q");
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), model.CModelBasicTree::headerData(0, Qt::Horizontal));

  model.setRootPath("");
  EXPECT_EQ(4, resets.count());
  EXPECT_TRUE(model.rootPath().isEmpty());
  EXPECT_EQ(session->rootNode(), model.rootItem());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(SessionModelTest, PlacingAndRemovingItemsKeepsTheContract) {
  CModelSessionItem model;
  CModelWatch watch(&model);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  Place("R", "LR", "");
  EXPECT_EQ(1, inserted.count());
  EXPECT_EQ(3, model.rowCount());
  Place("P/X/deep/W", "LW", "");
  EXPECT_EQ("LW", model.data(At(model, "P/X/deep/W"), Qt::DisplayRole).toString());
  ASSERT_FALSE(session->removeItem("P/X").isError());
  EXPECT_FALSE(At(model, "P/X").isValid());
  EXPECT_EQ(1, model.rowCount(At(model, "P")));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

}  // namespace
