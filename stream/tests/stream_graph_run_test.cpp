#include <random>
#include <sstream>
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
using tqstreamtest::Pins;

namespace {

constexpr uint64_t kSTOP = ~uint64_t(0);

std::vector<uint32_t>& RunLog() {
  static std::vector<uint32_t> log;
  return log;
}

class StreamGraphRun : public ::testing::Test {
 protected:
  void SetUp() override { RunLog().clear(); }
  CTypeScope m_type{"Test::Run", [](CGraphNodeAbstract& n, CGraphContext&) -> tqcore::CExpected<uint64_t> {
                      RunLog().push_back(n.id());
                      const std::string mode = tqcore::PGet<std::string>(n.data(), "Mode", "");
                      if (mode == "stop") return kSTOP;
                      if (mode == "fail") return tqcore::CError(1, "test", "run", "node failed", tqcore::CError::kERROR, 0);
                      return uint64_t(1);
                    }};
  CTestNode& make(CGraph& g, const std::vector<std::string>& in, const std::vector<std::string>& out,
                  const std::string& mode = "", CGraph::NodeRunTag tag = CGraph::kRUN) {
    tqcore::CProperties p = Pins(in, out);
    if (!mode.empty()) (void)tqcore::PSet<std::string>(p, "Mode", mode).isError();
    CTestNode& n = tqstreamtest::Create("Test::Run", p);
    EXPECT_FALSE(g.nodeAdd(n, tag).isError());
    return n;
  }
  static void join(CGraph& g, const CTestNode& a, const std::string& out, const CTestNode& b, const std::string& in) {
    std::string key;
    auto r = g.connect(a.id(), out, b.id(), in, key);
    ASSERT_FALSE(r.isError()) << r.error().message();
  }
  static std::vector<tqcore::CProgressInfo> s_progress;
  static bool record(const tqcore::CProgressInfo& p) {
    s_progress.push_back(p);
    return true;
  }
};
std::vector<tqcore::CProgressInfo> StreamGraphRun::s_progress;

}  // namespace

TEST_F(StreamGraphRun, ChainRunsInThreeStepsThenReusesTheOrder) {
  CGraph g;
  CTestNode& c = make(g, {"in:int32"}, {});
  CTestNode& a = make(g, {}, {"out:int32"});
  CTestNode& b = make(g, {"in:int32"}, {"out:int32"});
  join(g, a, "out", b, "in");
  join(g, b, "out", c, "in");
  std::vector<CGraph::StepSlot> steps;
  auto n = g.orderedNodeList(steps);
  ASSERT_FALSE(n.isError());
  EXPECT_EQ(3u, n.get());
  ASSERT_EQ(30u, steps.size());
  EXPECT_EQ(std::vector<uint32_t>{a.id()}, steps[27]);
  EXPECT_EQ(std::vector<uint32_t>{b.id()}, steps[28]);
  EXPECT_EQ(std::vector<uint32_t>{c.id()}, steps[29]);
  g.update();
  s_progress.clear();
  auto r = g.runOnce(record, nullptr, nullptr);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(3u, r.get());
  EXPECT_EQ((std::vector<uint32_t>{a.id(), b.id(), c.id()}), RunLog());
  const tqcore::CProgressInfo& last = s_progress.back();
  EXPECT_EQ(3u, last.uStageID);
  EXPECT_EQ(0u, last.uStageReserved);
  EXPECT_EQ(3u, last.uProgressTotal);
  EXPECT_EQ(0u, last.uProgressReserved);
  EXPECT_EQ(3u, last.uProgressCur);
  s_progress.clear();
  ASSERT_FALSE(g.runOnce(record, nullptr, nullptr).isError());
  EXPECT_EQ(0u, s_progress.back().uProgressTotal);
  EXPECT_EQ(CGraphNodeAbstract::READY, c.status());
}

TEST_F(StreamGraphRun, DiamondPriorities) {
  CGraph g;
  CTestNode& a = make(g, {}, {"out:int32"});
  CTestNode& b = make(g, {"in:int32"}, {"out:int32"});
  CTestNode& c = make(g, {"in:int32"}, {"out:int32"});
  CTestNode& d = make(g, {"in:int32"}, {});
  join(g, a, "out", b, "in");
  join(g, a, "out", c, "in");
  join(g, b, "out", d, "in");
  join(g, c, "out", d, "in");
  std::vector<CGraph::PriorityEntry> pr{{999, 9}};
  auto r = g.executionPriorities(pr);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(5u, r.get());
  EXPECT_EQ((std::vector<CGraph::PriorityEntry>{{999, 9}, {a.id(), 5}, {b.id(), 2}, {c.id(), 2}, {d.id(), 1}}), pr);
  ASSERT_FALSE(g.runOnce(record, nullptr, nullptr).isError());
  EXPECT_EQ((std::vector<uint32_t>{a.id(), b.id(), c.id(), d.id()}), RunLog());
}

TEST_F(StreamGraphRun, EmptyGraphAndMissingProgress) {
  CGraph g;
  std::vector<CGraph::PriorityEntry> pr;
  auto a = g.executionPriorities(pr);
  ASSERT_TRUE(a.isError());
  EXPECT_STREQ("No nodes found", a.error().messageOnly());
  auto b = g.runOnce(record, nullptr, nullptr);
  ASSERT_TRUE(b.isError());
  EXPECT_STREQ("No nodes in graph", b.error().messageOnly());
  auto c = g.runOnce(nullptr, nullptr, nullptr);
  ASSERT_TRUE(c.isError());
  EXPECT_STREQ("Progress callback cannot be NIL", c.error().messageOnly());
  auto d = g.runForEver(nullptr, nullptr, nullptr);
  ASSERT_TRUE(d.isError());
  EXPECT_STREQ("Progress callback cannot be NIL", d.error().messageOnly());
}

TEST_F(StreamGraphRun, ProgressAnsweringFalseInterrupts) {
  CGraph g;
  make(g, {}, {});
  auto r = g.runOnce([](const tqcore::CProgressInfo&) { return false; }, nullptr, nullptr);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Interrupted by user", r.error().messageOnly());
  EXPECT_TRUE(RunLog().empty());
}

TEST_F(StreamGraphRun, AllOnesStopsLaterStepsPostStillRuns) {
  CGraph g;
  CTestNode& a = make(g, {}, {"out:int32"}, "stop");
  CTestNode& b = make(g, {"in:int32"}, {"out:int32"});
  CTestNode& c = make(g, {"in:int32"}, {});
  join(g, a, "out", b, "in");
  join(g, b, "out", c, "in");
  int posts = 0;
  auto post = [&](CGraphContext&) -> tqcore::CExpected<bool> {
    ++posts;
    return true;
  };
  s_progress.clear();
  auto r = g.runOnce(record, nullptr, post);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(kSTOP, r.get());
  EXPECT_EQ(std::vector<uint32_t>{a.id()}, RunLog());
  EXPECT_EQ(1, posts);
  EXPECT_EQ(0u, s_progress.back().uStageReserved);
  auto forever = g.runForEver(record, nullptr, post);
  ASSERT_FALSE(forever.isError());
  EXPECT_EQ(kSTOP, forever.get());
  EXPECT_EQ(2, posts);
}

TEST_F(StreamGraphRun, FailingNodeEndsTheRunWithoutPost) {
  CGraph g;
  CTestNode& a = make(g, {}, {"out:int32"}, "fail");
  CTestNode& b = make(g, {"in:int32"}, {});
  join(g, a, "out", b, "in");
  int posts = 0;
  auto r = g.runOnce(record, nullptr, [&](CGraphContext&) -> tqcore::CExpected<bool> {
    ++posts;
    return true;
  });
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("node failed", r.error().messageOnly());
  EXPECT_EQ(0, posts);
  EXPECT_EQ(CGraphNodeAbstract::ERROR, a.status());
  EXPECT_EQ(0, b.runs);
  auto pre = g.runOnce(record, [](CGraphContext&) -> tqcore::CExpected<bool> {
    return tqcore::CError(2, "test", "pre", "pre failed", tqcore::CError::kERROR, 0);
  }, nullptr);
  ASSERT_TRUE(pre.isError());
  EXPECT_STREQ("pre failed", pre.error().messageOnly());
}

TEST_F(StreamGraphRun, CyclesFailOrderingAndRecursiveLists) {
  CGraph g;
  CTestNode& a = make(g, {"in:int32"}, {"out:int32"});
  CTestNode& b = make(g, {"in:int32"}, {"out:int32"});
  join(g, a, "out", b, "in");
  join(g, b, "out", a, "in");
  auto r = g.runOnce(record, nullptr, nullptr);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Cycle detected in graph", r.error().messageOnly());
  std::vector<CGraph::NodeListEntry> list;
  auto l = g.inputNodeListForNode(a.id(), list, CGraph::kNAV_RECURSIVE);
  ASSERT_TRUE(l.isError());
  EXPECT_STREQ("Cycle detected in graph", l.error().messageOnly());
  CGraph self;
  CTestNode& s = make(self, {"in:int32"}, {"out:int32"});
  join(self, s, "out", s, "in");
  std::vector<CGraph::PriorityEntry> pr;
  auto p = self.executionPriorities(pr);
  ASSERT_TRUE(p.isError());
  EXPECT_STREQ("Cycle detected in graph", p.error().messageOnly());
}

TEST_F(StreamGraphRun, ChainedDiamondsOverflowTheSlotsWithAnError) {
  CGraph g;
  CTestNode* joint = &make(g, {}, {"out:int32"});
  for (int i = 0; i < 40; ++i) {
    CTestNode& left = make(g, {"in:int32"}, {"out:int32"});
    CTestNode& right = make(g, {"in:int32"}, {"out:int32"});
    CTestNode& next = make(g, {"in:int32"}, {"out:int32"});
    join(g, *joint, "out", left, "in");
    join(g, *joint, "out", right, "in");
    join(g, left, "out", next, "in");
    join(g, right, "out", next, "in");
    joint = &next;
  }
  std::vector<CGraph::StepSlot> steps;
  auto r = g.orderedNodeList(steps);
  ASSERT_TRUE(r.isError());
  EXPECT_TRUE(tqtest::RegexMatch(r.error().messageOnly(),
                                 R"(Vector overflow \(index=\d+, nodes-steps-size=\d+\))"))
      << r.error().messageOnly();
}

TEST_F(StreamGraphRun, SkippedNodesLeaveTheOrder) {
  CGraph g;
  CTestNode& a = make(g, {}, {"out:int32"});
  CTestNode& s = make(g, {"in:int32"}, {"out:int32"}, "", CGraph::kSKIP);
  CTestNode& c = make(g, {"in:int32"}, {});
  join(g, a, "out", s, "in");
  join(g, s, "out", c, "in");
  EXPECT_TRUE(g.isInSkipList(s.id()));
  std::vector<CGraph::PriorityEntry> pr;
  ASSERT_FALSE(g.executionPriorities(pr).isError());
  // a reaches c through the skipped node: one path that ends at a running node.
  EXPECT_EQ((std::vector<CGraph::PriorityEntry>{{a.id(), 2}, {c.id(), 1}}), pr);
  ASSERT_FALSE(g.runOnce(record, nullptr, nullptr).isError());
  EXPECT_EQ((std::vector<uint32_t>{a.id(), c.id()}), RunLog());
}

TEST_F(StreamGraphRun, RandomDagPrioritiesCountPaths) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 3; ++round) {
    CGraph g;
    std::vector<CTestNode*> nodes;
    for (int i = 0; i < 30; ++i) nodes.push_back(&make(g, {"in:int32"}, {"out:int32"}));
    std::ostringstream text;
    std::bernoulli_distribution coin(0.12);
    for (int i = 0; i < 30; ++i)
      for (int j = i + 1; j < 30; ++j)
        if (coin(rng)) {
          join(g, *nodes[i], "out", *nodes[j], "in");
          text << i << " " << j << "\n";
        }
    std::vector<CGraph::PriorityEntry> pr;
    ASSERT_FALSE(g.executionPriorities(pr).isError());
    std::ostringstream ours;
    for (size_t i = 0; i < pr.size(); ++i) ours << pr[i].second << "\n";
    // Every path enumerated one by one, as an independent count.
    const std::string script =
        "import sys\n"
        "out = {i: [] for i in range(30)}\n"
        "for line in sys.stdin:\n"
        "    a, b = map(int, line.split())\n"
        "    out[a].append(b)\n"
        "def walk(n):\n"
        "    total = 0\n"
        "    for m in out[n]:\n"
        "        total += 1 + walk(m)\n"
        "    return total\n"
        "for i in range(30):\n"
        "    print(1 + walk(i))\n";
    auto py = tqtest::RunProcess({"/usr/bin/python3", "-c", script}, {}, text.str());
    ASSERT_EQ(0, py.exitCode) << py.err;
    EXPECT_EQ(py.out, ours.str());
  }
}

TEST_F(StreamGraphRun, NodeListsAndPinListings) {
  CGraph g;
  CTestNode& a = make(g, {"image:int32"}, {"out:int32"});
  CTestNode& b = make(g, {"image:int32"}, {"out:int32"});
  CTestNode& c = make(g, {"image:int32"}, {});
  join(g, a, "out", b, "image");
  join(g, b, "out", c, "image");
  std::vector<CGraph::NodeListEntry> list{{7, "x"}};
  auto r = g.inputNodeListForNode(c.id(), list, CGraph::kNAV_RECURSIVE);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ((std::vector<CGraph::NodeListEntry>{{7, "x"}, {b.id(), "image"}, {a.id(), "image"}}), r.get());
  std::vector<CGraph::NodeListEntry> direct;
  EXPECT_EQ(1u, g.inputNodeListForNode(c.id(), direct, CGraph::kNAV_DIRECT).get().size());
  std::vector<CGraph::NodeListEntry> down;
  auto o = g.outputNodeListForNode(a.id(), down, CGraph::kNAV_RECURSIVE);
  ASSERT_FALSE(o.isError());
  EXPECT_EQ((std::vector<CGraph::NodeListEntry>{{b.id(), "out"}, {c.id(), "out"}}), o.get());
  auto missing = g.inputNodeListForNode(424242, down, CGraph::kNAV_DIRECT);
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Node with id 424242 not found", missing.error().messageOnly());
  std::vector<CGraph::PinListEntry> pins;
  ASSERT_FALSE(g.inputPinsOfAllNodes(pins, CGraph::kPINS_CONNECTED).isError());
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(std::get<2>(p));
  // a's image takes the plain name even though the filter leaves it out.
  EXPECT_EQ((std::vector<std::string>{"image.1", "image.2"}), names);
  pins.clear();
  ASSERT_FALSE(g.outputPinsOfAllNodes(pins, CGraph::kPINS_UNCONNECTED).isError());
  EXPECT_EQ(3u, pins.size());  // the three trigger outputs
}

TEST_F(StreamGraphRun, MirroringCopiesStatusesByUniqueTag) {
  CGraph edited;
  CTestNode& a = make(edited, {}, {"out:int32"});
  CTestNode& b = make(edited, {"in:int32"}, {});
  join(edited, a, "out", b, "in");
  CGraph copy;
  ASSERT_FALSE(copy.fromProperties(edited.toProperties()).isError());
  ASSERT_FALSE(copy.runOnce(record, nullptr, nullptr).isError());
  auto m = CGraph::MirrorRunningGraphStatus(edited, copy);
  ASSERT_FALSE(m.isError());
  EXPECT_EQ(CGraphNodeAbstract::READY, a.status());
  EXPECT_EQ(CGraphNodeAbstract::READY, b.status());
  CGraph small;
  make(small, {}, {});
  auto mismatch = CGraph::MirrorRunningGraphStatus(edited, small);
  ASSERT_TRUE(mismatch.isError());
  EXPECT_STREQ("Size mismatch", mismatch.error().messageOnly());
}

TEST_F(StreamGraphRun, DumpChannels) {
  CGraph g("G::Dump", CGraph::kTYPE_GRAPH);
  CTestNode& a = make(g, {}, {"out:int32"});
  CTestNode& b = make(g, {"in:int32"}, {});
  join(g, a, "out", b, "in");
  EXPECT_REPORT_COND(g.dump(2), "Invalid Console-Out value: 1 or 0 allowed", "true");
  testing::internal::CaptureStdout();
  g.dump(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0u, out.find("GRAPH \"G::Dump\" DUMP (number of nodes 2):\n"));
  EXPECT_NE(std::string::npos, out.find("   out (type = int32)\n"));
  EXPECT_NE(std::string::npos, out.find("  EXPECTED RUN STEPS (N=2):\n"));
  EXPECT_NE(std::string::npos, out.find(tqcore::StringFormat(">> FOR STEP 10, RUN:  [%d (%s)] \n", int(a.id()), a.name().c_str())));
  testing::internal::CaptureStderr();
  g.dump(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("connected=YES, dir=O, multilink=YES, connections-count=1)"));
}
