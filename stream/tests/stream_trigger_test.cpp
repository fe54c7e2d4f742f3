#include <string>
#include <vector>

#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Probe;
using tqstreamtest::TGraph;

namespace {

enum class Upstream { kNONE, kFALSE, kTRUE };

struct SCase {
  const char* what;
  bool connected;   // the node's trigger input has an edge
  Upstream value;   // what the upstream node wrote on its trigger output
  bool fails;       // the node's work fails
  bool works;       // runNode was entered
  CGraphNodeAbstract::Status status;
  bool downstream;  // value on the node's trigger output
};

}  // namespace

TEST(StreamTriggerRule, Table) {
  CTypeScope type("Test::Trigger", [](CGraphNodeAbstract& n, CGraphContext&) -> tqcore::CExpected<uint64_t> {
    if (tqcore::PGet<bool>(n.data(), "Fail", false))
      return tqcore::CError(1, "test", "runNode", "work failed", tqcore::CError::kERROR, 0);
    return uint64_t(7);
  });
  const SCase cases[] = {
      {"false arrives", true, Upstream::kFALSE, false, false, CGraphNodeAbstract::READY, false},
      {"nothing arrives", true, Upstream::kNONE, false, false, CGraphNodeAbstract::READY, false},
      {"true arrives", true, Upstream::kTRUE, false, true, CGraphNodeAbstract::READY, true},
      {"not connected", false, Upstream::kNONE, false, true, CGraphNodeAbstract::READY, true},
      {"not connected, failing", false, Upstream::kNONE, true, true, CGraphNodeAbstract::ERROR, false},
      {"true arrives, failing", true, Upstream::kTRUE, true, true, CGraphNodeAbstract::ERROR, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TGraph g;
    tqcore::CProperties failing;
    ASSERT_FALSE(tqcore::PSet<bool>(failing, "Fail", c.fails).isError());
    CTestNode& up = tqstreamtest::Create("Test::Trigger", {});
    CTestNode& node = tqstreamtest::Create("Test::Trigger", failing);
    CTestNode& down = tqstreamtest::Create("Test::Trigger", {});
    for (auto* n : {&up, &node, &down}) ASSERT_FALSE(g.nodeAdd(*n, CGraph::kRUN).isError());
    std::string key;
    if (c.connected) {
      ASSERT_FALSE(g.connect(up.id(), "_trigger_o", node.id(), "_trigger_i", key).isError());
    }
    ASSERT_FALSE(g.connect(node.id(), "_trigger_o", down.id(), "_trigger_i", key).isError());
    CGraphContext& ctx = g.context();
    Probe::bind(ctx, &g);
    Probe::current(ctx, up);
    if (c.value != Upstream::kNONE) {
      ASSERT_FALSE(tqstream::OPinDataHelper<bool>::Put("_trigger_o", ctx, c.value == Upstream::kTRUE).isError());
    }
    Probe::current(ctx, node);
    testing::internal::CaptureStderr();
    auto r = node.run(ctx);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.works ? 1 : 0, node.runs);
    EXPECT_EQ(c.works ? 1u : 0u, node.triggeredCount());
    EXPECT_EQ(c.status, node.status());
    if (c.fails) {
      ASSERT_TRUE(r.isError());
      EXPECT_STREQ("work failed", r.error().messageOnly());
    } else {
      ASSERT_FALSE(r.isError());
      EXPECT_EQ(c.works ? 7u : 0u, r.get());
    }
    Probe::current(ctx, down);
    auto v = tqstream::GetDataToNodeHelper<bool>::Get(ctx, down, down.pinGet("_trigger_i", 'I'));
    ASSERT_FALSE(v.isError());
    EXPECT_EQ(c.downstream, v.get());
  }
}

TEST(StreamTriggerRule, NilNodeCannotRun) {
  TGraph g;
  CTestNode nil("Test::Trigger", "", tqcore::CProperties());
  auto r = nil.run(g.context());
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("NIL node cannot be run", r.error().messageOnly());
  EXPECT_EQ(CGraphNodeAbstract::UNDEFINED, nil.status());
}

TEST(StreamTriggerRule, FalseTriggerSkipsDownstreamWorkInARun) {
  CTypeScope type("Test::TriggerRun", [](CGraphNodeAbstract& n, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    if (tqcore::PGet<bool>(n.data(), "Veto", false)) {
      auto w = tqstream::OPinDataHelper<bool>::Put("_trigger_o", ctx, false);
      if (w.isError()) return w.error();
    }
    return uint64_t(1);
  });
  CGraph g;
  tqcore::CProperties veto;
  ASSERT_FALSE(tqcore::PSet<bool>(veto, "Veto", true).isError());
  CTestNode& a = tqstreamtest::Create("Test::TriggerRun", veto);
  CTestNode& b = tqstreamtest::Create("Test::TriggerRun", {});
  ASSERT_FALSE(g.nodeAdd(a, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(b, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(a.id(), "_trigger_o", b.id(), "_trigger_i", key).isError());
  auto r = g.runOnce([](const tqcore::CProgressInfo&) { return true; }, nullptr, nullptr);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(2u, r.get());
  EXPECT_EQ(1, a.runs);
  EXPECT_EQ(0, b.runs);
  EXPECT_EQ(CGraphNodeAbstract::READY, b.status());
}
