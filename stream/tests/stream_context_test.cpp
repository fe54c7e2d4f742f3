#include <string>
#include <vector>

#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Pins;
using tqstreamtest::Probe;
using tqstreamtest::TGraph;

namespace {

class StreamContext : public ::testing::Test {
 protected:
  CTypeScope m_type{"Test::Ctx"};
  CTestNode& make(CGraph& g, const std::vector<std::string>& in, const std::vector<std::string>& out) {
    CTestNode& n = tqstreamtest::Create("Test::Ctx", Pins(in, out));
    EXPECT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
    return n;
  }
  static void join(CGraph& g, const CTestNode& a, const std::string& out, const CTestNode& b, const std::string& in) {
    std::string key;
    auto r = g.connect(a.id(), out, b.id(), in, key);
    ASSERT_FALSE(r.isError());
  }
};

}  // namespace

TEST_F(StreamContext, SizeZeroAndGraphsWithoutEdgesStoreNothing) {
  TGraph g;
  CTestNode& a = make(g, {}, {"out:string"});
  CTestNode& b = make(g, {"in:string"}, {});
  CGraphContext& ctx = g.context();
  Probe::bind(ctx, &g);
  Probe::current(ctx, a);
  auto none = Probe::set(ctx, a, "out", "abc");
  ASSERT_FALSE(none.isError());
  EXPECT_EQ(0u, none.get());  // no edge in the graph at all
  join(g, a, "out", b, "in");
  auto zero = Probe::set(ctx, a, "out", "");
  ASSERT_FALSE(zero.isError());
  EXPECT_EQ(0u, zero.get());
  Probe::current(ctx, b);
  auto got = Probe::get(ctx, b, "in");
  ASSERT_TRUE(got.isError());
  EXPECT_EQ(1u, got.error().code());
  EXPECT_EQ(tqcore::StringFormat("No source pin found for target pin (%u) %s.in", b.id(), b.name().c_str()),
            got.error().messageOnly());
}

TEST_F(StreamContext, FirstWriteStaysAndOwnPinReadsBack) {
  TGraph g;
  CTestNode& a = make(g, {}, {"out:string", "own:string"});
  CTestNode& b = make(g, {"in:string"}, {});
  join(g, a, "out", b, "in");
  CGraphContext& ctx = g.context();
  Probe::bind(ctx, &g);
  Probe::current(ctx, a);
  EXPECT_EQ(1u, Probe::set(ctx, a, "out", "first").get());
  EXPECT_EQ(1u, Probe::set(ctx, a, "out", "second").get());
  EXPECT_EQ(0u, Probe::set(ctx, a, "own", "mine").get());
  EXPECT_EQ("mine", Probe::get(ctx, a, "own").get());
  Probe::current(ctx, b);
  EXPECT_EQ("first", Probe::get(ctx, b, "in").get());
  // Keys are not cut at any length.
  const std::string longName(3000, 'p');
  CTestNode& c = make(g, {}, {longName + ":string"});
  Probe::current(ctx, c);
  EXPECT_EQ(0u, Probe::set(ctx, c, longName, "long").get());
  EXPECT_EQ("long", Probe::get(ctx, c, longName).get());
}

TEST_F(StreamContext, ConsumerCountsGoDownThenReport) {
  TGraph g;
  CTestNode& p = make(g, {}, {"out:string", "lone:string"});
  std::vector<CTestNode*> consumers;
  for (int i = 0; i < 3; ++i) {
    consumers.push_back(&make(g, {"in:string"}, {}));
    join(g, p, "out", *consumers.back(), "in");
  }
  CGraphContext& ctx = g.context();
  Probe::bind(ctx, &g);
  Probe::current(ctx, p);
  Probe::setRef(ctx, g, p, "out");
  std::vector<int32_t> counts;
  for (CTestNode* c : consumers) counts.push_back(Probe::decRef(ctx, g, *c, "in"));
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), counts);
  const std::string key = tqcore::StringFormat("%u.in", consumers[0]->id());
  EXPECT_REPORT_COND(Probe::decRef(ctx, g, *consumers[0], "in"),
                     tqcore::StringFormat("Expected key \"%s\" not found in map", key.c_str()),
                     "0 == m_pImpl->m_mapRefCntSP4TP.count(tgtkey)");
}

TEST_F(StreamContext, ForwardCopiesInputToOutput) {
  TGraph g;
  CTestNode& a = make(g, {}, {"out:string"});
  CTestNode& io = make(g, {"in:string", "num:int32"}, {"out:string"});
  CTestNode& z = make(g, {"in:string"}, {});
  join(g, a, "out", io, "in");
  join(g, io, "out", z, "in");
  CGraphContext& ctx = g.context();
  Probe::bind(ctx, &g);
  Probe::current(ctx, io);
  auto nothing = ctx.forward("in", "out");
  ASSERT_FALSE(nothing.isError());
  EXPECT_EQ(0u, nothing.get());
  Probe::current(ctx, a);
  ASSERT_FALSE(Probe::set(ctx, a, "out", "data").isError());
  Probe::current(ctx, io);
  EXPECT_EQ(1u, ctx.forward("in", "out").get());
  Probe::current(ctx, z);
  EXPECT_EQ("data", Probe::get(ctx, z, "in").get());
  Probe::current(ctx, io);
  auto mismatch = ctx.forward("num", "out");
  ASSERT_TRUE(mismatch.isError());
  EXPECT_STREQ("Data type mismatch: input int32, output string", mismatch.error().messageOnly());
  auto noIn = ctx.forward("zz", "out");
  ASSERT_TRUE(noIn.isError());
  EXPECT_STREQ("No input pin found with name \"zz\"", noIn.error().messageOnly());
}

TEST_F(StreamContext, MergeErrorsInOrderThenUnion) {
  TGraph g1;
  TGraph g2;
  CTestNode& a = make(g1, {}, {"out:string"});
  CTestNode& b = make(g1, {"in:string"}, {});
  join(g1, a, "out", b, "in");
  CTestNode& c = make(g2, {}, {"out:string"});
  CTestNode& d = make(g2, {"in:string"}, {});
  join(g2, c, "out", d, "in");
  CGraphContext& c1 = g1.context();
  CGraphContext& c2 = g2.context();
  Probe::bind(c1, &g1);
  Probe::bind(c2, &g1);
  auto self = c1.merge(c1);
  ASSERT_TRUE(self.isError());
  EXPECT_STREQ("Strange, merging this context with itself (same address)", self.error().messageOnly());
  auto same = c1.merge(c2);
  ASSERT_TRUE(same.isError());
  EXPECT_STREQ("Both contexts have same graph pointer", same.error().messageOnly());
  Probe::bind(c2, &g2);
  const uint32_t id2 = g2.id();
  g2.forceID(g1.id());
  auto sameId = c1.merge(c2);
  ASSERT_TRUE(sameId.isError());
  EXPECT_STREQ("Both contexts have reference graph with the same identifier", sameId.error().messageOnly());
  g2.forceID(id2);
  Probe::current(c1, a);
  ASSERT_FALSE(Probe::set(c1, a, "out", "one").isError());
  Probe::current(c2, c);
  ASSERT_FALSE(Probe::set(c2, c, "out", "two").isError());
  auto ok = c1.merge(c2);
  ASSERT_FALSE(ok.isError());
  for (CGraphContext* ctx : {&c1, &c2}) {
    Probe::current(*ctx, b);
    EXPECT_EQ("one", Probe::get(*ctx, b, "in").get());
    Probe::current(*ctx, d);
    EXPECT_EQ("two", Probe::get(*ctx, d, "in").get());
  }
}

TEST_F(StreamContext, NilContextRefusesData) {
  TGraph g;
  CTestNode& a = make(g, {}, {"out:string"});
  CGraphContext nil = CGraphContext::GetNIL();
  EXPECT_TRUE(nil.isNIL());
  EXPECT_TRUE(CGraph::GetGraphContextNIL().isNIL());
  Probe::bind(nil, &g);
  Probe::current(nil, a);
  auto r = Probe::set(nil, a, "out", "x");
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Context is NIL", r.error().messageOnly());
}

TEST_F(StreamContext, ResetOfAnUnboundContextKeepsTheCallable) {
  CGraphContext ctx = Probe::fresh();
  Probe::setProgress(ctx, [](const tqcore::CProgressInfo&) { return true; });
  Probe::reset(ctx);
  EXPECT_TRUE(static_cast<bool>(ctx.progressCallBack()));
}

TEST_F(StreamContext, TransferFeedsTheOtherGraphsConsumers) {
  TGraph outer;
  TGraph inner;
  CTestNode& src = make(outer, {}, {"out:string"});
  CTestNode& sink = make(outer, {"in:string"}, {});
  join(outer, src, "out", sink, "in");
  CTestNode& entry = make(inner, {}, {"v:string"});
  CTestNode& user1 = make(inner, {"in:string"}, {});
  CTestNode& user2 = make(inner, {"in:string"}, {});
  join(inner, entry, "v", user1, "in");
  join(inner, entry, "v", user2, "in");
  CGraphContext& co = outer.context();
  CGraphContext& ci = inner.context();
  Probe::bind(co, &outer);
  Probe::bind(ci, &inner);
  Probe::current(co, src);
  ASSERT_FALSE(Probe::set(co, src, "out", "payload").isError());
  // The data that reached the outer consumer's input feeds the inner graph's consumers.
  auto n = co.transfer(sink, sink.pinGet("in", 'I'), ci, entry, entry.pinGet("v", 'O'));
  ASSERT_FALSE(n.isError());
  EXPECT_EQ(2u, n.get());
  Probe::current(ci, user2);
  EXPECT_EQ("payload", Probe::get(ci, user2, "in").get());
  // Nothing connected to the source pin: nothing to carry.
  auto empty = ci.transfer(user1, user1.pinGet("in", 'I'), co, sink, sink.pinGet("in", 'I'));
  ASSERT_FALSE(empty.isError());
  EXPECT_EQ(0u, empty.get());
}
