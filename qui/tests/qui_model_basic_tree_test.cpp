// The basic tree model over a tree of tree items, watched by Qt's model checker.
#include "qui_model_basic_tree.h"
#include "qui_model_support.h"
#include "qui_test_support.h"

namespace {

using namespace quitest;
using tqqui::CBasicTreeItem;
using tqqui::CModelBasicTree;

// A tree R { A { A1 { A11 } }, B } with two columns at the root (the titles).
class TreeModelTest : public CQuiFixture {
 protected:
  TreeModelTest() { withSession = false; }
  void SetUp() override {
    CQuiFixture::SetUp();
    root = Make({QVariant("Title"), QVariant("Value")}, 0);
    a = Make({QVariant("A"), QVariant("a1")}, root);
    a1 = Make({QVariant("A1"), QVariant("x")}, a);
    a11 = Make({QVariant("A11")}, a1);
    b = Make({QVariant("B")}, root);
  }
  static unsigned Make(const QList<QVariant>& data, unsigned parent) {
    auto made = CBasicTreeItem::Create(data, parent);
    if (made.isError()) {
      ADD_FAILURE() << made.error().message();
      return 0;
    }
    return made.get();
  }
  CBasicTreeItem& Node(unsigned id) { return nodes->itemByID(id); }
  unsigned root = 0, a = 0, a1 = 0, a11 = 0, b = 0;
};

TEST_F(TreeModelTest, NewModelIsEmpty) {
  CModelBasicTree model;
  EXPECT_EQ(0, model.rowCount());
  EXPECT_EQ(0, model.columnCount());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.index(0, 0).isValid());
  EXPECT_REPORT_COND((void)model.index(a), "Invalid root", "!CBasicTreeItem::IsValid(m_idRoot)");
}

TEST_F(TreeModelTest, ShapeAndValues) {
  CModelBasicTree model;
  CModelWatch watch(&model);
  model.setRootItem(root);
  EXPECT_EQ(2, model.rowCount());
  EXPECT_EQ(2, model.columnCount());
  EXPECT_EQ("Title", model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
  EXPECT_EQ("Value", model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString());
  EXPECT_FALSE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

  const QModelIndex ia = model.index(0, 0);
  EXPECT_EQ(a, ia.internalId());
  EXPECT_EQ("A", model.data(ia, Qt::DisplayRole).toString());
  EXPECT_EQ("a1", model.data(model.index(0, 1), Qt::DisplayRole).toString());
  EXPECT_EQ(a, model.index(0, 1).internalId());
  EXPECT_FALSE(model.data(ia, Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model.data(ia, Qt::DecorationRole).isValid());
  // B has one value only: column 1 of its row shows nothing.
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::DisplayRole).isValid());
  EXPECT_EQ(1, model.rowCount(ia));
  EXPECT_EQ(0, model.rowCount(model.index(0, 1)));
  EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, model.flags(ia));
  EXPECT_EQ(Qt::NoItemFlags, model.flags(QModelIndex()));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(TreeModelTest, IndexOfAnItem) {
  CModelBasicTree model;
  model.setRootItem(root);
  const QModelIndex child = model.index(a1);
  const QModelIndex grandchild = model.index(a11);
  ASSERT_TRUE(grandchild.isValid());
  EXPECT_EQ(a11, grandchild.internalId());
  EXPECT_EQ(child, model.parent(grandchild));
  EXPECT_EQ(a1, child.internalId());
  EXPECT_EQ(model.index(a), model.parent(child));
  EXPECT_FALSE(model.parent(model.index(a)).isValid());
  EXPECT_FALSE(model.index(root).isValid());
  EXPECT_FALSE(model.index(CBasicTreeItem::kINVALID_ID).isValid());
  const unsigned other = Make({QVariant("Other")}, 0);
  const unsigned otherChild = Make({QVariant("O1")}, other);
  EXPECT_FALSE(model.index(otherChild).isValid());
  // A model rooted lower down: items above or beside its root are not in it.
  CModelBasicTree lower;
  lower.setRootItem(a);
  EXPECT_TRUE(lower.index(a11).isValid());
  EXPECT_FALSE(lower.index(b).isValid());
  EXPECT_FALSE(lower.index(a).isValid());
  EXPECT_FALSE(lower.parent(lower.index(a1)).isValid());
}

TEST_F(TreeModelTest, AppendsAreAnnouncedRowByRow) {
  CModelBasicTree model;
  model.setRootItem(root);
  CModelWatch watch(&model);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

  // Below a top-level node: one row at the end of its children.
  const unsigned a2 = Make({QVariant("A2")}, a);
  ASSERT_EQ(1, inserted.count());
  EXPECT_EQ(model.index(a), inserted.at(0).at(0).value<QModelIndex>());
  EXPECT_EQ(1, inserted.at(0).at(1).toInt());
  EXPECT_EQ(1, inserted.at(0).at(2).toInt());
  EXPECT_EQ("A2", model.data(model.index(1, 0, model.index(a)), Qt::DisplayRole).toString());
  EXPECT_EQ(a2, model.index(a2).internalId());

  // Directly below the root: announced below the invalid index.
  const unsigned c = Make({QVariant("C")}, root);
  ASSERT_EQ(2, inserted.count());
  EXPECT_FALSE(inserted.at(1).at(0).value<QModelIndex>().isValid());
  EXPECT_EQ(2, inserted.at(1).at(1).toInt());
  EXPECT_EQ(3, model.rowCount());
  EXPECT_EQ(c, model.index(2, 0).internalId());

  // Deeper down.
  Make({QVariant("A111")}, a11);
  ASSERT_EQ(3, inserted.count());
  EXPECT_EQ(model.index(a11), inserted.at(2).at(0).value<QModelIndex>());
  EXPECT_EQ(0, resets.count());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(TreeModelTest, RemovalsAreAnnounced) {
  CModelBasicTree model;
  model.setRootItem(root);
  CModelWatch watch(&model);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

  Node(root).removeChild(a);
  ASSERT_EQ(1, removed.count());
  EXPECT_FALSE(removed.at(0).at(0).value<QModelIndex>().isValid());
  EXPECT_EQ(0, removed.at(0).at(1).toInt());
  EXPECT_EQ(1, model.rowCount());

  // Not a child: removeChild still announces to listeners, the model shows no change.
  Node(root).removeChild(a11);
  EXPECT_EQ(1, removed.count());

  // A child listed three times leaves at once: a reset.
  const unsigned x = Make({QVariant("X")}, b);
  Node(b).appendChild(x);
  Node(b).appendChild(x);
  EXPECT_EQ(3, model.rowCount(model.index(0, 0)));
  Node(b).removeChild(x);
  EXPECT_EQ(1, removed.count());
  EXPECT_EQ(1, resets.count());
  EXPECT_EQ(0, model.rowCount(model.index(0, 0)));
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(TreeModelTest, ChangesAreAnnounced) {
  CModelBasicTree model;
  model.setRootItem(root);
  CModelWatch watch(&model);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
  Node(a1).setItemData({QVariant("A1"), QVariant("y")});
  ASSERT_EQ(1, changed.count());
  EXPECT_EQ(model.index(a1), changed.at(0).at(0).value<QModelIndex>());
  // The root's values are the titles.
  Node(root).setItemData({QVariant("Name"), QVariant("Value")});
  EXPECT_EQ(1, changed.count());
  ASSERT_EQ(1, headers.count());
  EXPECT_EQ("Name", model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(TreeModelTest, RootMovesResetAndAGoneModelHearsNothing) {
  auto model = std::make_unique<CModelBasicTree>();
  QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
  model->setRootItem(a);
  EXPECT_EQ(1, resets.count());
  EXPECT_EQ(1, model->rowCount());
  model->update();
  EXPECT_EQ(2, resets.count());
  EXPECT_EQ(a, model->rootItem());
  model->setRootItem(root);
  model.reset();
  // The listener went with the model: the tree changes without calling it.
  EXPECT_NO_REPORT(Make({QVariant("late")}, a));
  EXPECT_NO_REPORT(Node(root).removeChild(b));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(TreeModelTest, DestroyedNodesShowNothing) {
  CModelBasicTree model;
  model.setRootItem(a1);
  ASSERT_FALSE(CBasicTreeItem::Destroy(a1).isError());
  EXPECT_EQ(0, model.rowCount());
  EXPECT_EQ(0, model.columnCount());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
}

}  // namespace

namespace {

// The checker itself: a model that announces a row it never adds is reported.
class CLyingModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex&, int) const override { return QVariant(); }
  void announce() {
    beginInsertRows(QModelIndex(), 2, 2);
    endInsertRows();
  }
};

TEST(ModelWatch, ReportsABrokenContract) {
  CLyingModel model;
  quitest::CModelWatch watch(&model);
  EXPECT_TRUE(quitest::CModelWatch::Messages().isEmpty()) << quitest::CModelWatch::Report();
  model.announce();
  EXPECT_FALSE(quitest::CModelWatch::Messages().isEmpty());
}

}  // namespace
