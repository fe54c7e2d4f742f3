// The session service: placing items at paths, links, copies, removals, node handlers, mode.
#include "qui_session_item_attributes.h"
#include "qui_test_support.h"

namespace {

using namespace quitest;
using tqqui::CBasicTreeItem;
using tqqui::CCSSession;

// Records what it is told; answers with an error when asked to.
class CHandler : public tqqui::CSessionItemNodeHandler {
 public:
  explicit CHandler(std::vector<std::string>& log, std::string tag = "H") : m_log(log), m_tag(std::move(tag)) {}
  tqcore::CExpected<bool> onPathAdded(const QString& path) override { return answer("added", path); }
  tqcore::CExpected<bool> onPathRemoved(const QString& path) override { return answer("removed", path); }
  bool fail = false;
  // Set by the test: whether the node of a removed path still stood when the handler ran.
  CTestSession* session = nullptr;

 private:
  tqcore::CExpected<bool> answer(const char* what, const QString& path) {
    std::string line = m_tag + ":" + what + ":" + path.toStdString();
    if (session != nullptr) line += CBasicTreeItem::IsValid(session->nodeByPath(path)) ? ":present" : ":absent";
    m_log.push_back(line);
    if (fail) {
      TQ_TRACE_MODULE("qui_session_test");
      TQ_TRACE_SCOPE("CHandler::answer");
      return TQ_ERROR("handler refused");
    }
    return true;
  }
  std::vector<std::string>& m_log;
  std::string m_tag;
};

class SessionTest : public CQuiFixture {
 protected:
  void Ok(tqcore::CExpected<bool>&& result) {
    if (result.isError()) ADD_FAILURE() << result.error().message();
  }
  unsigned Node(const QString& path) { return session->nodeByPath(path); }
  CBasicTreeItem& TreeItem(const QString& path) { return nodes->itemByID(Node(path)); }
};

TEST_F(SessionTest, RootHasTenBlankColumnsAndModeStartsLocal) {
  CBasicTreeItem& root = nodes->itemByID(session->rootNode());
  EXPECT_TRUE(root.isRootNode());
  ASSERT_EQ(10, root.columnCount());
  for (int c = 0; c < 10; ++c) EXPECT_EQ(" ", root.data(c).toString());
  EXPECT_EQ(CCSSession::kMODE_LOCAL, session->mode());
  session->setMode(CCSSession::kMODE_SYSTEM);
  EXPECT_EQ(CCSSession::kMODE_SYSTEM, session->mode());
  EXPECT_STREQ("tqqui::CCSSession", session->type());
}

TEST_F(SessionTest, AddItemMakesThePathAndMapsOnlyTheLastNode) {
  const unsigned id = NewItem({QVariant("c1"), QVariant("c2")});
  const uint64_t before = nodes->count();
  Ok(session->addItem("Input/HDF/a", id));
  EXPECT_EQ(before + 3, nodes->count());
  for (const char* path : {"Input", "Input/HDF", "Input/HDF/a"}) {
    CBasicTreeItem& node = TreeItem(path);
    ASSERT_EQ(3, node.columnCount()) << path;
    EXPECT_EQ("c2", node.data(2).toString()) << path;
  }
  EXPECT_TRUE(session->item("Input/HDF").isNIL());
  EXPECT_TRUE(session->item("Input").isNIL());
  EXPECT_EQ(id, session->item("Input/HDF/a").id());
  EXPECT_EQ(1, Item(id).listenerCount());
  EXPECT_EQ(gNowNs, Item(id).attachTimestamp());
}

TEST_F(SessionTest, AddItemErrors) {
  const unsigned id = NewItem();
  Ok(session->addItem("Input/HDF/a", id));
  struct SCase {
    const char* path;
    unsigned id;
    const char* error;
  } cases[] = {
      {"Input/b", 0, "Invalid identifier"},
      {"Input/b", 0x10000001u, "Invalid identifier"},
      {"Input/b", 77, "Session item does not exist"},
      {"Input/HDF/a", id, "Node exists"},
      {"Input/HDF", id, "Node exists"},  // an unmapped intermediate node exists too
      {"Input//a", id, "Invalid path"},
      {"/Input/a", id, "Invalid path"},
      {"Input/a/", id, "Invalid path"},
      {"", id, "Invalid path"},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.error, ErrorOf(session->addItem(c.path, c.id))) << c.path;
  EXPECT_TRUE(session->item("Input//a").isNIL());
  EXPECT_TRUE(session->item("").isNIL());
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(SessionTest, PathsOfAnItemAtTwoPlacesOldestFirst) {
  const unsigned id = NewItem();
  Ok(session->addItem("B/x", id));
  Ok(session->addItem("A/x", id));
  EXPECT_EQ((QStringList{"B/x", "A/x"}), session->pathsForSessionItemID(id));
  EXPECT_EQ((QStringList{"B/x", "A/x"}), session->pathsForSessionItemType("TestItem"));
  EXPECT_TRUE(session->pathsForSessionItemType("testitem").isEmpty());
  EXPECT_REPORT_COND((void)session->pathsForSessionItemID(0), "Invalid ID", "!CSessionItem::IsValid(id)");
}

TEST_F(SessionTest, AddLinkCopiesChildrenAndTellsTheParentsHandlersOnly) {
  const unsigned item = NewItem(), x = NewItem(), y = NewItem();
  Ok(session->addItem("Input/item", item));
  Ok(session->addItem("Input/item/x", x));
  Ok(session->addItem("Input/item/y", y));
  std::vector<std::string> log;
  CHandler parentHandler(log, "P"), grandHandler(log, "G"), selfHandler(log, "S");
  Ok(session->nodeHandlerRegister("Links", parentHandler));
  Ok(session->nodeHandlerRegister("", grandHandler));
  Ok(session->nodeHandlerRegister("Links/N", selfHandler));
  Ok(session->addLink("Links/N", item));
  EXPECT_EQ(item, session->item("Links/N").id());
  EXPECT_EQ(x, session->item("Links/N/x").id());
  EXPECT_EQ(y, session->item("Links/N/y").id());
  EXPECT_EQ((std::vector<std::string>{"P:added:Links/N"}), log);
  EXPECT_EQ((QStringList{"Input/item/x", "Links/N/x"}), session->pathsForSessionItemID(x));
  EXPECT_EQ(2, Item(x).listenerCount());

  // A one-component link: the handlers of the empty parent path.
  log.clear();
  Ok(session->addLinkWithParent("Top", x));
  EXPECT_EQ((std::vector<std::string>{"G:added:Top"}), log);
  EXPECT_TRUE(CBasicTreeItem::IsValid(Node("Top")));
  EXPECT_EQ(0, TreeItem("Top").childCount());

  EXPECT_EQ("Invalid identifier", ErrorOf(session->addLink("Z", 0)));
  const unsigned unplaced = NewItem();
  EXPECT_EQ("No paths found for item", ErrorOf(session->addLink("Z", unplaced)));
  EXPECT_EQ("No paths found for item", ErrorOf(session->addLinkWithParent("Z", unplaced)));
}

TEST_F(SessionTest, HandlerErrorsAreAlertsAndDoNotFailTheOperation) {
  const unsigned item = NewItem();
  Ok(session->addItem("Input/item", item));
  std::vector<std::string> log;
  CHandler failing(log, "F"), other(log, "O");
  failing.fail = true;
  failing.session = session;
  Ok(session->nodeHandlerRegister("P", failing));
  Ok(session->nodeHandlerRegister("P", other));
  CEventRecorder alerts({"ALERT-WARNING", "ALERT-ERROR"});
  Ok(session->addLink("P/Q", item));
  EXPECT_EQ(1u, alerts.count("ALERT-WARNING"));
  log.clear();
  Ok(session->removeLink("P/Q"));
  EXPECT_EQ((std::vector<std::string>{"F:removed:P/Q:present", "O:removed:P/Q"}), log);
  ASSERT_EQ(1u, alerts.count("ALERT-ERROR"));
  const auto& alert = alerts.received.back();
  EXPECT_EQ("qui_session", alert.sender);
  EXPECT_NE(std::string::npos, alert.text.find("handler refused")) << alert.text;
  EXPECT_FALSE(CBasicTreeItem::IsValid(Node("P/Q")));
  // Nothing at the path: the handlers are still told, then "Node not found".
  log.clear();
  EXPECT_EQ("Node not found", ErrorOf(session->removeLink("P/Q")));
  EXPECT_EQ(2u, log.size());
}

TEST_F(SessionTest, RemoveItemDetachesTheSubtree) {
  const unsigned a = NewItem(), b = NewItem();
  Ok(session->addItem("In/a", a));
  Ok(session->addItem("In/a/sub/b", b));  // "sub" is only a path component
  std::vector<std::string> log;
  CHandler handler(log);
  Ok(session->nodeHandlerRegister("In", handler));
  Ok(session->removeItem("In/a"));
  EXPECT_TRUE(log.empty());  // only removeLink tells handlers
  EXPECT_EQ(0, Item(a).listenerCount());
  EXPECT_EQ(0, Item(b).listenerCount());
  EXPECT_FALSE(CBasicTreeItem::IsValid(Node("In/a")));
  EXPECT_EQ(0, TreeItem("In").childCount());
  EXPECT_TRUE(session->pathsForSessionItemID(b).isEmpty());
  EXPECT_EQ("Node not found", ErrorOf(session->removeItem("In/a")));
  EXPECT_EQ("Invalid path", ErrorOf(session->removeItem("In//a")));
  // An unmapped intermediate node itself: what is mapped below it is detached, all of it goes.
  Ok(session->addItem("X/Y/z", a));
  Ok(session->removeItem("X/Y"));
  EXPECT_EQ(0, Item(a).listenerCount());
  EXPECT_FALSE(CBasicTreeItem::IsValid(Node("X/Y")));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(SessionTest, RemovedItemsBecomeCollectable) {
  const unsigned a = NewItem();
  Ok(session->addItem("In/a", a));
  gNowNs += tqqui::CCSSessionItemRegistry::kGC_AGE_NS;
  items->gc();
  EXPECT_TRUE(items->contains(a));  // a tree node listens to it
  Ok(session->removeItem("In/a"));
  items->gc();
  items->gc();
  EXPECT_FALSE(items->contains(a));
  EXPECT_EQ(2u, gCalls.size());
}

TEST_F(SessionTest, CopyAndCopyWithParent) {
  const unsigned a = NewItem(), x = NewItem(), leaf = NewItem();
  Ok(session->addItem("S/a", a));
  Ok(session->addItem("S/a/x", x));
  Ok(session->addItem("S/leaf", leaf));
  Ok(session->copy("S/a", "D/a"));
  EXPECT_EQ(a, session->item("D/a").id());
  EXPECT_EQ(x, session->item("D/a/x").id());
  // A source without children still makes and maps the destination.
  Ok(session->copy("S/leaf", "D/leaf"));
  EXPECT_EQ(leaf, session->item("D/leaf").id());
  Ok(session->copyWithParent("S/a", "E/a"));
  EXPECT_EQ(a, session->item("E/a").id());
  EXPECT_TRUE(session->item("E/a/x").isNIL());
  struct SCase {
    const char* src;
    const char* dst;
    const char* error;
  } cases[] = {
      {"S/none", "F/x", "Source not found"},
      {"S", "F/x", "Session item not found"},  // the source node carries no item
      {"S/a", "D/a", "Node exists"},
      {"S//a", "F/x", "Invalid path"},
      {"S/a", "F/", "Invalid path"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.error, ErrorOf(session->copy(c.src, c.dst))) << c.src << " -> " << c.dst;
    EXPECT_EQ(c.error, ErrorOf(session->copyWithParent(c.src, c.dst))) << c.src << " -> " << c.dst;
  }
}

TEST_F(SessionTest, NodeHandlerRegistration) {
  std::vector<std::string> log;
  CHandler h(log), g(log);
  Ok(session->nodeHandlerRegister("P", h));
  EXPECT_EQ("Handler already registered for path", ErrorOf(session->nodeHandlerRegister("P", h)));
  Ok(session->nodeHandlerRegister("Q", h));
  EXPECT_EQ(0u, session->nodeHandlerCountFor("P/child"));
  EXPECT_EQ(0u, session->nodeHandlerCountFor("R"));
  Ok(session->nodeHandlerUnregister("Q", h.id()));
  EXPECT_EQ(1u, session->nodeHandlerCountFor("Q"));
  EXPECT_EQ("Handler not registered for path", ErrorOf(session->nodeHandlerUnregister("Q", h.id())));
  EXPECT_EQ("Node handler not registered", ErrorOf(session->nodeHandlerUnregister("P", g.id())));
  EXPECT_EQ("Specified path has no handlers", ErrorOf(session->nodeHandlerUnregister("R", h.id())));
  int calls = 0;
  session->enumerateNodeHandlersFor("P", nullptr);
  session->enumerateNodeHandlersFor("P", [&](tqqui::CSessionItemNodeHandler&) { ++calls; });
  session->enumerateNodeHandlersFor("Q", [&](tqqui::CSessionItemNodeHandler&) { ++calls; });
  EXPECT_EQ(1, calls);
}

TEST_F(SessionTest, SearchTextInPath) {
  const unsigned in = NewItem(), out = NewItem(), twice = NewItem();
  Ok(session->addItem("Input/AB", in));
  Ok(session->addItem("Output/AB", out));
  Ok(session->addItem("Input/B2", twice));
  Ok(session->addItem("Input/B3", twice));
  const QList<tqqui::CSessionItemRef> found = session->searchTextInPath("B", "Input/");
  ASSERT_EQ(1, found.size());
  EXPECT_EQ(in, found[0].id());
  EXPECT_EQ(2, session->searchTextInPath("", "").size());  // the item at two paths has no single path
  EXPECT_TRUE(session->searchTextInPath("B", "Input/", 1).isEmpty());
}

TEST_F(SessionTest, UnimplementedOperations) {
  EXPECT_EQ("Not implemented yet", ErrorOf(session->move("a", "b")));
  EXPECT_EQ("Not implemented yet", ErrorOf(session->removeItems(1)));
  EXPECT_EQ("Not implemented yet", ErrorOf(session->serialize("a", "b")));
  EXPECT_EQ("Not implemented yet", ErrorOf(session->deserialize("a", "b")));
}

TEST_F(SessionTest, NodeOperations) {
  Ok(session->nodeCreate("A/B", {QVariant(1)}));
  EXPECT_EQ(2, TreeItem("A").columnCount());
  EXPECT_EQ("Invalid path", ErrorOf(session->nodeCreate("A//B", {})));
  EXPECT_EQ("Invalid identifier", ErrorOf(session->nodeDestroy(0)));
  EXPECT_EQ("Node does not exist", ErrorOf(session->nodeDestroy(9999)));
  Ok(session->nodeDestroy(Node("A")));
  EXPECT_FALSE(CBasicTreeItem::IsValid(Node("A")));
  EXPECT_TRUE(session->sessionItemForNode(0).isNIL());
}

TEST_F(SessionTest, AttributesWalkTheTree) {
  const unsigned item = NewItem();
  const unsigned kids[] = {NewItem(), NewItem(), NewItem()};
  Ok(session->addItem("Input/item", item));
  for (int i = 0; i < 3; ++i) Ok(session->addItem(QString("Input/item/k%1").arg(i), kids[i]));
  const auto children = tqqui::CAttributes::ChildrenOf(item);
  ASSERT_EQ(3, children.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kids[i], children[i].id());
  QStringList paths;
  EXPECT_EQ(item, tqqui::CAttributes::Parent(kids[1], paths).id());
  EXPECT_EQ((QStringList{"Input/item/k1"}), paths);
  EXPECT_TRUE(tqqui::CAttributes::Parent(item, paths).isNIL());  // "Input" carries no item
  const unsigned unplaced = NewItem();
  EXPECT_TRUE(tqqui::CAttributes::ChildrenOf(unplaced).isEmpty());
  EXPECT_TRUE(tqqui::CAttributes::Parent(unplaced, paths).isNIL());
  EXPECT_TRUE(paths.isEmpty());

  // An item at two paths, of which one has a "Version" sub-item.
  const unsigned version = NewItem({QVariant("2.1"), QVariant("x")});
  Ok(session->addLinkWithParent("Other/item", item));
  Ok(session->addItem("Other/item/Version", version));
  EXPECT_EQ((QList<QVariant>{QVariant("2.1")}), tqqui::CAttributes::Get("Version", item, 0));
  EXPECT_TRUE(tqqui::CAttributes::Get("Version", item, -1).isEmpty());
  EXPECT_TRUE(tqqui::CAttributes::Get("Version", item, 2).isEmpty());
}

}  // namespace
