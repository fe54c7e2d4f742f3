#include <string>
#include <vector>

#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Pins;

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && 0 == s.compare(s.size() - tail.size(), tail.size(), tail);
}

class StreamGraphEdges : public ::testing::Test {
 protected:
  CTypeScope m_type{"Test::Edge"};
  CTestNode& make(const std::vector<std::string>& in, const std::vector<std::string>& out) {
    return tqstreamtest::Create("Test::Edge", Pins(in, out));
  }
};

}  // namespace

TEST_F(StreamGraphEdges, ConstructionNamesAndTypes) {
  CGraph a("", CGraph::Type(0));
  EXPECT_EQ("Ungrouped::Unspecified", a.name());
  EXPECT_EQ(CGraph::kTYPE_GRAPH, a.type());
  EXPECT_FALSE(a.isSubGraph());
  CGraph b("G::B", CGraph::kTYPE_SUBGRAPH);
  EXPECT_TRUE(b.isSubGraph());
  CGraph c;
  EXPECT_EQ(tqcore::StringFormat("Core::Graph%08u", c.id() + 1), c.name());
  EXPECT_EQ(b.id() + 1, c.id());
  EXPECT_EQ("(C) 2025 by You", tqcore::PGet<std::string>(c.dynamicProperties(), "Copyright", ""));
  EXPECT_EQ("kFILESELECT", tqcore::PGet<std::string>(c.dynamicProperties(), "@Icon", ""));
}

TEST_F(StreamGraphEdges, UniqueTagsCountPerGraphAndSurviveRemoval) {
  CGraph g;
  CTestNode& a = make({}, {});
  CTestNode& b = make({}, {});
  CTestNode& c = make({}, {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  auto two = g.nodeAdd(b, CGraph::kRUN);
  ASSERT_FALSE(two.isError());
  EXPECT_EQ(2u, two.get());
  EXPECT_TRUE(EndsWith(a.tag(), "-00000001")) << a.tag();
  EXPECT_EQ(a.name() + "-00000001", a.tag());
  EXPECT_TRUE(EndsWith(b.tag(), "-00000002"));
  ASSERT_FALSE(g.nodeRemove(a.id()).isError());
  ASSERT_FALSE(g.nodeAdd(c, CGraph::kRUN).isError());
  EXPECT_TRUE(EndsWith(c.tag(), "-00000003"));
  EXPECT_EQ(&c, &g.nodeByUniqueTag(c.tag()));
  auto again = g.nodeAdd(b, CGraph::kRUN);
  ASSERT_TRUE(again.isError());
  EXPECT_EQ(tqcore::StringFormat("Node \"%s\" with ID %u already in table", b.name().c_str(), b.id()),
            again.error().messageOnly());
  // The same node in a second graph keeps its tag and counts both graphs.
  CGraph h;
  ASSERT_FALSE(h.nodeAdd(b, CGraph::kRUN).isError());
  EXPECT_EQ(2, b.refs());
  EXPECT_TRUE(EndsWith(b.tag(), "-00000002"));
}

TEST_F(StreamGraphEdges, AddingAnUnregisteredNodeFails) {
  CGraph g;
  CTestNode loose("Test::Edge", "loose", tqcore::CProperties());
  auto r = g.nodeAdd(loose, CGraph::kRUN);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Node 4294967295 not registered", r.error().messageOnly());
  std::vector<uint32_t> ids;
  EXPECT_EQ(0u, g.nodes(ids, nullptr));
}

TEST_F(StreamGraphEdges, ConnectEitherOrderGivesOneKey) {
  CGraph g;
  CTestNode& src = make({}, {"out:int32"});
  CTestNode& dst = make({"in:int32"}, {});
  ASSERT_FALSE(g.nodeAdd(src, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(dst, CGraph::kRUN).isError());
  std::string k1;
  auto r = g.connect(dst.id(), "in", src.id(), "out", k1);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(1u, r.get());
  const std::string expected = tqcore::StringFormat("EDGE-%u-%s-out-int32-%u-%s-in-int32", src.id(), src.tag().c_str(),
                                                    dst.id(), dst.tag().c_str());
  EXPECT_EQ(expected, k1);
  std::string k2;
  auto repeat = g.connect(src.id(), "out", dst.id(), "in", k2);
  ASSERT_TRUE(repeat.isError());
  EXPECT_STREQ("Pin out (int32) -> Pin in (int32) already present", repeat.error().messageOnly());
  EXPECT_EQ(k1, k2);
  std::vector<CGraph::Edge> list;
  ASSERT_EQ(1u, g.edges(list));
  EXPECT_EQ(src.id(), list[0].idSrc());
  EXPECT_EQ("in", list[0].strTgtPinName());
  EXPECT_TRUE(src.pinGet("out", 'O').bConnected);
  EXPECT_TRUE(dst.pinGet("in", 'I').bConnected);
}

TEST_F(StreamGraphEdges, ConnectErrorsInOrder) {
  CGraph g;
  CTestNode& a = make({"in:int32", "f:float32", "t2:bool"}, {"out:int32", "O:Int32"});
  CTestNode& b = make({"in:int32", "x:Int32"}, {"o2:int32"});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(b, CGraph::kRUN).isError());
  struct SCase {
    uint32_t s;
    std::string sp;
    uint32_t t;
    std::string tp;
    std::string message;
  };
  const SCase cases[] = {
      {a.id(), "", b.id(), "in", "Source node name empty"},
      {a.id(), "out", b.id(), "", "Target node name empty"},
      {9999999, "out", b.id(), "in", "Source node not found"},
      {a.id(), "out", 9999999, "in", "Target node not found"},
      {a.id(), "nope", b.id(), "in", "Pin on source node not found"},
      {a.id(), "out", b.id(), "nope", "Pin on target node not found"},
      {a.id(), "out", b.id(), "o2", "Cannot connect pins of the same direction"},
      {a.id(), "_trigger_o", b.id(), "in", "Pin _trigger_o (bool) CANNOT CONNECT TO Pin in (int32) : not trigger <-> trigger!"},
      {a.id(), "O", b.id(), "in", "Pin O (Int32) CANNOT CONNECT TO Pin in (int32) : DataType mismatch"},
      {a.id(), "out", b.id(), "x", "Pin out (int32) CANNOT CONNECT TO Pin x (Int32) : DataType mismatch"},
  };
  for (const SCase& c : cases) {
    std::string key;
    auto r = g.connect(c.s, c.sp, c.t, c.tp, key);
    ASSERT_TRUE(r.isError()) << c.message;
    EXPECT_EQ(c.message, r.error().messageOnly());
  }
  std::vector<CGraph::Edge> list;
  EXPECT_EQ(0u, g.edges(list));
}

TEST_F(StreamGraphEdges, FanInFanOutAndSelfLoopsConnect) {
  CGraph g;
  CTestNode& a = make({"in:int32"}, {"out:int32"});
  CTestNode& b = make({"in:int32"}, {"out:int32"});
  CTestNode& c = make({"in:int32"}, {});
  for (auto* n : {&a, &b, &c}) ASSERT_FALSE(g.nodeAdd(*n, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(a.id(), "out", c.id(), "in", key).isError());
  ASSERT_FALSE(g.connect(b.id(), "out", c.id(), "in", key).isError());
  ASSERT_FALSE(g.connect(a.id(), "out", b.id(), "in", key).isError());
  auto self = g.connect(a.id(), "out", a.id(), "in", key);
  ASSERT_FALSE(self.isError());
  EXPECT_EQ(4u, self.get());
  EXPECT_EQ(2, c.pinGet("in", 'I').iConnections);
}

TEST_F(StreamGraphEdges, DisconnectWritesItsLineAndFindsMissingEdges) {
  CGraph g("G::D", CGraph::kTYPE_GRAPH);
  CTestNode& a = make({}, {"out:int32"});
  CTestNode& b = make({"in:int32"}, {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(b, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(a.id(), "out", b.id(), "in", key).isError());
  testing::internal::CaptureStderr();
  auto r = g.disconnect(b.id(), "in", a.id(), "out");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(0u, r.get());
  EXPECT_EQ(tqcore::StringFormat("[GRAPH G::D]: Disconnect %s.out (OUTPUT) -----> %s.in (INPUT) [SWAPPED]\n",
                                 a.name().c_str(), b.name().c_str()),
            err);
  EXPECT_FALSE(b.pinGet("in", 'I').bConnected);
  auto missing = g.disconnect(a.id(), "out", b.id(), "in");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Pin out (int32) -> Pin in (int32) not found", missing.error().messageOnly());
  // A trigger pin and a data pin never share an edge: not found, no report.
  tqcore::CExpected<size_t> mixed = size_t(0);
  EXPECT_NO_REPORT(mixed = g.disconnect(a.id(), "_trigger_o", b.id(), "in"));
  ASSERT_TRUE(mixed.isError());
  EXPECT_STREQ("Pin _trigger_o (bool) -> Pin in (int32) not found", mixed.error().messageOnly());
}

TEST_F(StreamGraphEdges, RemovingANodeRemovesItsEdgesKeepsTheInstance) {
  CGraph g;
  CTestNode& hub = make({"i1:int32", "i2:int32"}, {"out:int32"});
  CTestNode& a = make({}, {"out:int32"});
  CTestNode& b = make({"in:int32"}, {"out:int32"});
  for (auto* n : {&hub, &a, &b}) ASSERT_FALSE(g.nodeAdd(*n, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(a.id(), "out", hub.id(), "i1", key).isError());
  ASSERT_FALSE(g.connect(b.id(), "out", hub.id(), "i2", key).isError());
  ASSERT_FALSE(g.connect(hub.id(), "out", b.id(), "in", key).isError());
  testing::internal::CaptureStderr();
  auto r = g.nodeRemove(hub.id());
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(2u, r.get());
  EXPECT_EQ(3u, tqtest::RegexSplit(err, "Disconnect").size() - 1);
  std::vector<CGraph::Edge> list;
  EXPECT_EQ(0u, g.edges(list));
  EXPECT_TRUE(CGraph::NodeExists(hub.id()));
  auto gone = g.nodeRemove(hub.id());
  ASSERT_TRUE(gone.isError());
  EXPECT_EQ(tqcore::StringFormat("Node with ID %u not in graph", hub.id()), gone.error().messageOnly());
}

TEST_F(StreamGraphEdges, ListingsAndKeyLookups) {
  CGraph g;
  CTestNode& a = make({}, {"out:int32"});
  CTestNode& b = make({"in:int32"}, {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(b, CGraph::kRUN).isError());
  std::vector<uint32_t> ids{77};
  EXPECT_EQ(2u, g.nodes(ids, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{a.id(), b.id()}), ids);
  EXPECT_EQ(1u, g.nodes(ids, [&](const tqstream::CGraphNodeAbstract& n) { return n.id() == b.id(); }));
  EXPECT_EQ(1u, g.searchNodesByName(a.name(), ids));
  std::string key;
  ASSERT_FALSE(g.connect(a.id(), "out", b.id(), "in", key).isError());
  auto e = g.edgeByKey(key);
  ASSERT_FALSE(e.isError());
  EXPECT_EQ(b.id(), e.get().idTgt());
  auto empty = g.edgeByKey("");
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Edge key is empty", empty.error().messageOnly());
  auto none = g.edgeEraseByKey("EDGE-x");
  ASSERT_TRUE(none.isError());
  EXPECT_STREQ("Edge with key EDGE-x not found", none.error().messageOnly());
  testing::internal::CaptureStderr();
  auto erased = g.edgeEraseByKey(key);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(erased.isError());
  EXPECT_EQ(0u, erased.get());
}

TEST_F(StreamGraphEdges, EdgeKeyFollowsTheGraphName) {
  CGraph g("G::One", CGraph::kTYPE_GRAPH);
  CTestNode& a = make({}, {"out:int32"});
  CTestNode& b = make({"in:int32"}, {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(b, CGraph::kRUN).isError());
  CGraph::Edge edge(a.id(), "out", b.id(), "in");
  const std::string k = edge.key(g);
  CGraph other("G::Other", CGraph::kTYPE_GRAPH);
  // Nodes of another graph are not found there: the key is recomputed, not served from the cache.
  EXPECT_NE(k, edge.key(other));
  EXPECT_EQ(k, edge.key(g));
}

TEST_F(StreamGraphEdges, MovesKeepTheContent) {
  CGraph g("G::Move", CGraph::kTYPE_GRAPH);
  CTestNode& a = make({}, {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  CGraph moved(std::move(g));
  EXPECT_TRUE(moved.nodeExists(a.id()));
  EXPECT_REPORT_COND(g.name(), "Implementation pointer is NULL", "nullptr == m_pImpl");
  CGraph* self = &moved;
  moved = std::move(*self);  // onto itself: nothing happens
  EXPECT_TRUE(moved.nodeExists(a.id()));
  EXPECT_EQ("G::Move", moved.name());
  CGraph target("G::Target", CGraph::kTYPE_GRAPH);
  target = std::move(moved);
  EXPECT_EQ("G::Move", target.name());
  EXPECT_TRUE(target.nodeExists(a.id()));
}
