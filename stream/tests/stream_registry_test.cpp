#include <string>
#include <vector>

#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;

TEST(StreamRegistry, RegisterTwiceFailsUnregisterThenRegisterWorks) {
  CTypeScope scope("Test::Twice");
  CTestNode again("Test::Twice", "x", tqcore::CProperties());
  auto r = CGraph::RegisterNodeType(again);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Prototype Test::Twice already registered", r.error().messageOnly());
  ASSERT_FALSE(CGraph::UnregisterNodeType("Test::Twice").isError());
  EXPECT_FALSE(CGraph::IsNodeTypeRegistered("Test::Twice"));
  ASSERT_FALSE(CGraph::RegisterNodeType(again).isError());
  EXPECT_TRUE(CGraph::IsNodeTypeRegistered("Test::Twice"));
}

TEST(StreamRegistry, ErrorsOfTheTypeTable) {
  CTestNode nil("Test::Nil", "", tqcore::CProperties());
  auto a = CGraph::RegisterNodeType(nil);
  ASSERT_TRUE(a.isError());
  EXPECT_STREQ("Prototype cannot be NIL", a.error().messageOnly());
  auto b = CGraph::UnregisterNodeType("");
  ASSERT_TRUE(b.isError());
  EXPECT_STREQ("Empty type passed as input", b.error().messageOnly());
  auto c = CGraph::UnregisterNodeType("Test::Nowhere");
  ASSERT_TRUE(c.isError());
  EXPECT_STREQ("Node-type Test::Nowhere not found in registry", c.error().messageOnly());
  auto d = CGraph::GetNodeTypeData("Test::Nowhere");
  ASSERT_TRUE(d.isError());
  EXPECT_STREQ("Node-type Test::Nowhere not found in registry", d.error().messageOnly());
  // An empty type name can come from a file: simply not found, no report.
  EXPECT_NO_REPORT(EXPECT_FALSE(CGraph::IsNodeTypeRegistered("")));
  EXPECT_NO_REPORT(EXPECT_TRUE(CGraph::PrototypeForType("").isNIL()));
  EXPECT_NO_REPORT(EXPECT_TRUE(CGraph::CreateNode("", tqcore::CProperties()).isNIL()));
}

TEST(StreamRegistry, PrototypeCarriesReservedNameAndProperties) {
  CTestNode proto("Test::Proto", "source", tqstreamtest::Pins({"a:int32"}, {}));
  ASSERT_FALSE(tqcore::PSet<std::string>(proto.control(), "Remarks", "mine").isError());
  ASSERT_FALSE(CGraph::RegisterNodeType(proto).isError());
  const auto& p = CGraph::PrototypeForType("Test::Proto");
  EXPECT_EQ("__RESERVED_PROTOTYPE__", p.name());
  EXPECT_EQ("mine", tqcore::PGet<std::string>(p.control(), "Remarks", ""));
  auto data = CGraph::GetNodeTypeData("Test::Proto");
  ASSERT_FALSE(data.isError());
  EXPECT_EQ(std::vector<std::string>{"a:int32"}, tqcore::PGet<std::vector<std::string>>(data.get(), "In", {}));
  std::vector<std::string> types{"x", "y"};
  auto n = CGraph::EnumerateNodeTypes(types);
  ASSERT_FALSE(n.isError());
  EXPECT_EQ(types.size(), n.get());
  EXPECT_GE(types.size(), 3u);
  ASSERT_FALSE(CGraph::UnregisterNodeType("Test::Proto").isError());
}

TEST(StreamRegistry, IdsCountUpAndAreNeverReused) {
  CTypeScope scope("Test::Ids");
  CTestNode& a = tqstreamtest::Create("Test::Ids", {});
  const uint32_t first = a.id();
  EXPECT_TRUE(CGraph::CreateNode("Test::Unregistered", {}).isNIL());
  CTestNode& b = tqstreamtest::Create("Test::Ids", {});
  CTestNode& c = tqstreamtest::Create("Test::Ids", {});
  EXPECT_EQ(first + 1, b.id());
  EXPECT_EQ(first + 2, c.id());
  EXPECT_EQ(tqcore::StringFormat("N%08x", first + 1), b.name());
  ASSERT_FALSE(CGraph::DestroyNode(b).isError());
  CTestNode& d = tqstreamtest::Create("Test::Ids", {});
  EXPECT_EQ(first + 3, d.id());
  CGraph::GarbageCollectNodeInstances();
  EXPECT_FALSE(CGraph::NodeExists(first));
}

// Run alone in a fresh process by FirstNodesOfAProcess.
TEST(StreamRegistry, DISABLED_FreshProcessIds) {
  CTypeScope scope("Test::Fresh");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(tqstreamtest::Create("Test::Fresh", {}).name());
  EXPECT_EQ((std::vector<std::string>{"N00000000", "N00000001", "N00000002"}), names);
  CGraph::GarbageCollectNodeInstances();
}

TEST(StreamRegistry, FirstNodesOfAProcess) {
  auto r = tqtest::RunProcess({tqtest::BinPath("tq_orvantis_stream_tests"), "--gtest_also_run_disabled_tests",
                               "--gtest_filter=StreamRegistry.DISABLED_FreshProcessIds"});
  EXPECT_EQ(0, r.exitCode) << r.out << r.err;
}

TEST(StreamRegistry, DestroyErrorsAndLookups) {
  CTypeScope scope("Test::Destroy");
  auto nil = CGraph::DestroyNode(tqstream::CGraphNodeNIL::Get());
  ASSERT_TRUE(nil.isError());
  EXPECT_STREQ("NIL node passed as input", nil.error().messageOnly());
  CTestNode& node = tqstreamtest::Create("Test::Destroy", {});
  const CTestNode copy = node;
  ASSERT_FALSE(CGraph::DestroyNode(node).isError());
  auto gone = CGraph::DestroyNode(copy);
  ASSERT_TRUE(gone.isError());
  EXPECT_EQ(tqcore::StringFormat("Node %u (%s) not found in registry", copy.id(), copy.name().c_str()),
            gone.error().messageOnly());
  EXPECT_REPORT_COND(CGraph::GetNodeByID(0xFFFFFFFFu), "Invalid identifier", "CGraphNodeAbstract::ID(-1) == id");
  tqtest::CReturningHandler returning;
  EXPECT_TRUE(CGraph::GetNodeByID(0xFFFFFFFFu).isNIL());
}

TEST(StreamRegistry, CollectionKeepsUsedNodesAndDestroysUnused) {
  CTypeScope scope("Test::Gc");
  CTestNode& used = tqstreamtest::Create("Test::Gc", {});
  CTestNode& unused = tqstreamtest::Create("Test::Gc", {});
  const uint32_t usedId = used.id();
  const uint32_t unusedId = unused.id();
  {
    CGraph g;
    ASSERT_FALSE(g.nodeAdd(used, CGraph::kRUN).isError());
    CGraph::GarbageCollectNodeInstances();
    EXPECT_TRUE(CGraph::NodeExists(usedId));
    EXPECT_FALSE(CGraph::NodeExists(unusedId));
  }
  EXPECT_FALSE(CGraph::NodeExists(usedId));
}

TEST(StreamRegistry, GraphDestructionCollectsOnlyReleasedNodes) {
  CTypeScope scope("Test::Released");
  CTestNode& pending = tqstreamtest::Create("Test::Released", {});
  const uint32_t pendingId = pending.id();
  CTestNode& shared = tqstreamtest::Create("Test::Released", {});
  const uint32_t sharedId = shared.id();
  auto second = std::make_unique<CGraph>();
  {
    CGraph first;
    ASSERT_FALSE(first.nodeAdd(shared, CGraph::kRUN).isError());
    ASSERT_FALSE(second->nodeAdd(shared, CGraph::kRUN).isError());
    EXPECT_EQ(2, shared.refs());
  }
  // A node created but not yet added survives another graph's destruction.
  EXPECT_TRUE(CGraph::NodeExists(pendingId));
  EXPECT_TRUE(CGraph::NodeExists(sharedId));
  second.reset();
  EXPECT_FALSE(CGraph::NodeExists(sharedId));
  EXPECT_TRUE(CGraph::NodeExists(pendingId));
  CGraph::GarbageCollectNodeInstances();
  EXPECT_FALSE(CGraph::NodeExists(pendingId));
}

TEST(StreamRegistry, DestroyingANodeOfAGraphLeavesTheNILNode) {
  CTypeScope scope("Test::Gone");
  CTestNode& node = tqstreamtest::Create("Test::Gone", {});
  const uint32_t id = node.id();
  CGraph g;
  ASSERT_FALSE(g.nodeAdd(node, CGraph::kRUN).isError());
  ASSERT_FALSE(CGraph::DestroyNode(node).isError());
  EXPECT_TRUE(g.nodeByID(id).isNIL());
}
