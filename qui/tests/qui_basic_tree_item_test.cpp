// Tree items: creation, structure, paths, and the order of their notifications.
#include "qui_test_support.h"

namespace {

using tqqui::CBasicTreeItem;
using namespace quitest;

// Records every listener call as text, tagged with the listener's name.
class CRecordingListener : public tqqui::CBasicTreeItemListener {
 public:
  CRecordingListener(std::string tag, std::vector<std::string>& log) : m_tag(std::move(tag)), m_log(log) {}
  void onAppendBegin(unsigned to, unsigned id) override { add("appendBegin", to, id); }
  void onAppendEnd(unsigned to, unsigned id) override { add("appendEnd", to, id); }
  void onRemoveBegin(unsigned from, unsigned id) override { add("removeBegin", from, id); }
  void onRemoveEnd(unsigned from, unsigned id) override { add("removeEnd", from, id); }
  void onItemChanged(unsigned id) override { add("changed", id, 0); }

 private:
  void add(const char* what, unsigned a, unsigned b) {
    std::string line = m_tag + ":" + what + "(" + std::to_string(a);
    if (std::string(what) != "changed") line += "," + std::to_string(b);
    m_log.push_back(line + ")");
  }
  std::string m_tag;
  std::vector<std::string>& m_log;
};

class TreeItemTest : public CQuiFixture {
 protected:
  TreeItemTest() { withSession = false; }
  unsigned Make(const QString& name, unsigned parent) {
    auto created = CBasicTreeItem::Create(name, parent);
    if (created.isError()) {
      ADD_FAILURE() << created.error().message();
      return 0;
    }
    return created.get();
  }
  CBasicTreeItem& Node(unsigned id) { return nodes->itemByID(id); }
};

TEST_F(TreeItemTest, FirstIdentifierIsOneAndChildrenShareTheRoot) {
  const unsigned root = Make("root", CBasicTreeItem::kINVALID_ID);
  const unsigned a = Make("a", root);
  const unsigned b = Make("b", a);
  EXPECT_EQ(1u, root);
  EXPECT_EQ(2u, a);
  EXPECT_EQ(root, Node(b).rootItem());
  EXPECT_TRUE(Node(root).isRootNode());
  EXPECT_FALSE(Node(a).isRootNode());
  EXPECT_NE(nullptr, Node(root).notifierRoot());
  EXPECT_EQ(Node(root).notifierRoot(), Node(b).notifierRoot());
  EXPECT_EQ("NONE", Node(a).treeItemType());
  EXPECT_FALSE(Node(a).isDeleted());
  // A parent with bit 28 set is no parent: a new root.
  const unsigned other = Make("other", 0x10000005u);
  EXPECT_TRUE(Node(other).isRootNode());
  EXPECT_FALSE(CBasicTreeItem::IsValid(Node(other).parentItem()));
}

TEST_F(TreeItemTest, CreatingUnderAnUnknownParentIsABugReport) {
  EXPECT_REPORT_COND((void)CBasicTreeItem::Create("x", 42), "Parent node shall exist in registry",
                     "CBasicTreeItem::IsValid(idP) && !reg.contains(idP)");
  EXPECT_EQ(0u, nodes->count());
}

TEST_F(TreeItemTest, CreatedChildIsAnnouncedAppendThenChange) {
  const unsigned root = Make("root", 0);
  std::vector<std::string> log;
  CRecordingListener listener("L", log);
  Node(root).listenerAdd("L", &listener);
  const unsigned child = Make("child", root);
  const std::string r = std::to_string(root), c = std::to_string(child);
  EXPECT_EQ((std::vector<std::string>{"L:appendBegin(" + r + "," + c + ")", "L:appendEnd(" + r + "," + c + ")",
                                      "L:changed(" + c + ")"}),
            log);
}

TEST_F(TreeItemTest, ListenersAreCalledInIdentifierTextOrderAndReplacedByIdentifier) {
  const unsigned root = Make("root", 0);
  std::vector<std::string> log;
  CRecordingListener ten("10", log), nine("9", log), replacement("9b", log);
  Node(root).listenerAdd("9", &nine);
  Node(root).listenerAdd("10", &ten);
  Node(root).setItemData({QVariant("root")});
  EXPECT_EQ((std::vector<std::string>{"10:changed(1)", "9:changed(1)"}), log);
  log.clear();
  Node(root).listenerAdd("9", &replacement);
  Node(root).listenerRemove("10");
  Node(root).setItemData({QVariant("root")});
  EXPECT_EQ((std::vector<std::string>{"9b:changed(1)"}), log);
}

TEST_F(TreeItemTest, ListenerMisuseIsReported) {
  const unsigned root = Make("root", 0);
  const unsigned child = Make("child", root);
  std::vector<std::string> log;
  CRecordingListener listener("L", log);
  EXPECT_REPORT_COND(Node(root).listenerAdd("L", nullptr), "Listener cannot be NULL", "nullptr == pListener");
  EXPECT_REPORT_COND(Node(root).listenerAdd("", &listener), "Identifier cannot be empty", "strID.isEmpty()");
  EXPECT_REPORT_COND(Node(root).listenerRemove(""), "Identifier cannot be empty", "strID.isEmpty()");
  EXPECT_REPORT_COND(Node(child).listenerRemove("L"), "Pointer is NULL", "nullptr == m_pNotifier");
}

TEST_F(TreeItemTest, ListenerOnANonRootItemHearsOnlyThatItem) {
  const unsigned root = Make("root", 0);
  const unsigned a = Make("a", root);
  const unsigned b = Make("b", root);
  std::vector<std::string> rootLog, aLog;
  CRecordingListener atRoot("R", rootLog), atA("A", aLog);
  Node(root).listenerAdd("R", &atRoot);
  Node(a).listenerAdd("A", &atA);
  Node(a).setItemData({QVariant("a2")});
  Node(b).setItemData({QVariant("b2")});
  EXPECT_EQ((std::vector<std::string>{"A:changed(" + std::to_string(a) + ")"}), aLog);
  EXPECT_EQ((std::vector<std::string>{"R:changed(" + std::to_string(b) + ")"}), rootLog);
}

TEST_F(TreeItemTest, RemoveChildAnnouncesEvenANonChildAndDropsEveryOccurrence) {
  const unsigned root = Make("root", 0);
  const unsigned a = Make("a", root);
  const unsigned b = Make("b", root);
  Node(root).appendChild(a);  // duplicated identifier
  ASSERT_EQ(3, Node(root).childCount());
  std::vector<std::string> log;
  CRecordingListener listener("L", log);
  Node(root).listenerAdd("L", &listener);
  Node(root).removeChild(77);
  EXPECT_EQ(2u, log.size());
  EXPECT_EQ(3, Node(root).childCount());
  Node(root).removeChild(a);
  EXPECT_EQ(1, Node(root).childCount());
  EXPECT_EQ(b, Node(root).child(0));
  EXPECT_EQ(-1, Node(a).row());  // no longer in its parent's list
  EXPECT_EQ(0, Node(root).row());
  EXPECT_REPORT_COND(Node(root).removeChild(0), "Cannot remove an invalid node", "!IsValid(idItem)");
  EXPECT_REPORT_COND(Node(root).appendChild(0x10000000u), "Cannot append an invalid node", "!IsValid(idItem)");
}

TEST_F(TreeItemTest, ClearSendsOneBeginEndPairPerChildInOrder) {
  const unsigned root = Make("root", 0);
  std::vector<unsigned> children;
  for (int i = 0; i < 4; ++i) children.push_back(Make(QString("c%1").arg(i), root));
  std::vector<std::string> log;
  CRecordingListener listener("L", log);
  Node(root).listenerAdd("L", &listener);
  Node(root).clear();
  EXPECT_EQ(0, Node(root).childCount());
  std::vector<std::string> expected;
  for (unsigned c : children) {
    expected.push_back("L:removeBegin(1," + std::to_string(c) + ")");
    expected.push_back("L:removeEnd(1," + std::to_string(c) + ")");
  }
  EXPECT_EQ(expected, log);
}

TEST_F(TreeItemTest, ValuesAndChildLookupOutOfRange) {
  const unsigned root = Make("root", 0);
  ASSERT_TRUE(CBasicTreeItem::Create(QList<QVariant>{QVariant("n"), QVariant(7)}, root).get() != 0);
  CBasicTreeItem& item = Node(Node(root).child(0));
  EXPECT_EQ(2, item.columnCount());
  EXPECT_EQ("n", item.name());
  EXPECT_EQ(7, item.data(1).toInt());
  EXPECT_FALSE(item.data(-1).isValid());
  EXPECT_FALSE(item.data(item.columnCount()).isValid());
  EXPECT_EQ(CBasicTreeItem::kINVALID_ID, Node(root).child(Node(root).childCount()));
  EXPECT_EQ(CBasicTreeItem::kINVALID_ID, Node(root).child(-1));
}

TEST_F(TreeItemTest, PathsAndLookupByPath) {
  const unsigned root = Make("root", 0);
  const unsigned a1 = Make("a", root);
  const unsigned a2 = Make("a", root);
  const unsigned b2 = Make("b", a2);
  const unsigned c1 = Make("c", a1);
  EXPECT_EQ("", Node(root).path());
  EXPECT_EQ("a", Node(a1).path());
  EXPECT_EQ("a/c", Node(c1).path());
  struct SCase {
    const char* path;
    unsigned expected;
  } cases[] = {
      {"a", a1},      // the first of two children named "a"
      {"a/c", c1},
      {"a/b", 0},     // only the first "a" is searched, though the second has a "b"
      {"A/c", 0},     // case-sensitive
      {"x", 0},
      {"a/", 0},      // nothing below the match names an empty component
  };
  for (const SCase& c : cases) EXPECT_EQ(c.expected, Node(root).itemByPath(c.path)) << c.path;
  EXPECT_EQ(b2, Node(a2).itemByPath("b"));
  EXPECT_REPORT_COND((void)Node(root).itemByPath(""), "Path cannot be empty", "strPath.isEmpty()");
}

TEST_F(TreeItemTest, DestroyMovesTheWholeTreeToTheRemovedSet) {
  const unsigned root = Make("root", 0);
  const unsigned a = Make("a", root);
  Make("b", a);
  CEventRecorder events({tqqui::CCSBasicTreeItemRegistry::kEV_ITEM_REMOVED});
  auto destroyed = CBasicTreeItem::Destroy(root);
  ASSERT_FALSE(destroyed.isError());
  EXPECT_EQ(0u, nodes->count());
  EXPECT_EQ(3u, events.count("CCSBasicTreeItemRegistry::ItmRem"));
  EXPECT_EQ("tqqui::CCSBasicTreeItemRegistry", events.received.at(0).sender);
  std::vector<unsigned> removed;
  nodes->enumerateRemovedItems([&](const CBasicTreeItem& item) { removed.push_back(const_cast<CBasicTreeItem&>(item).id()); });
  EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), removed);
  EXPECT_FALSE(nodes->contains(root));
  EXPECT_EQ("Invalid ID or non existent item", ErrorOf(CBasicTreeItem::Destroy(root)));
  EXPECT_EQ("Invalid ID or non existent item", ErrorOf(CBasicTreeItem::Destroy(999)));
  EXPECT_EQ("Invalid ID or non existent item", ErrorOf(CBasicTreeItem::Destroy(0)));
}

TEST_F(TreeItemTest, StatusChangeOfAWatchedItemRedrawsTheRow) {
  const unsigned root = Make("root", 0);
  const unsigned node = Make("node", root);
  const unsigned id = NewItem({QVariant("x"), QVariant("y")});
  Item(id).statusListenerAdd(Node(node));
  std::vector<std::string> log;
  CRecordingListener listener("L", log);
  Node(root).listenerAdd("L", &listener);
  Item(id).setStatus(tqqui::CSessionItem::READY);
  EXPECT_TRUE(log.empty());  // listeners hear of it at the next notifyChange
  Item(id).notifyChange();
  EXPECT_EQ((std::vector<std::string>{"L:changed(" + std::to_string(node) + ")"}), log);
  EXPECT_EQ(3, Node(node).columnCount());
  EXPECT_EQ("node", Node(node).name());
  EXPECT_EQ("y", Node(node).data(2).toString());
  Item(id).statusListenerRemove(Node(node));
}

}  // namespace
