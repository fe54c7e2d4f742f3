#include <string>
#include <vector>

#include "stream_gn_io.h"
#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;
using tqstream::CGraphNodeIO;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Int32;
using tqstreamtest::Pins;

namespace {

// Reaches the protected constructor, as the graph service does for the prototype.
class TIO : public CGraphNodeIO {
 public:
  TIO(const std::string& name, const tqcore::CProperties& p) : CGraphNodeIO(name, p) {}
};

std::vector<std::string> Names(const std::vector<CGraphNodeAbstract::Pin>& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p.strName + ":" + p.strType);
  return names;
}

class StreamNodeIO : public ::testing::Test {
 protected:
  void SetUp() override {
    TIO proto(CGraphNodeIO::Type(), tqcore::CProperties());
    auto r = CGraph::RegisterNodeType(proto);
    ASSERT_FALSE(r.isError()) << r.error().message();
  }
  void TearDown() override { (void)CGraph::UnregisterNodeType(CGraphNodeIO::Type()).isError(); }
  static CGraphNodeAbstract& MakeIO(const std::string& prefix, const std::string& type) {
    tqcore::CProperties p;
    (void)tqcore::PSet<std::string>(p, "PinNamePrefix", prefix).isError();
    (void)tqcore::PSet<std::string>(p, "PinType", type).isError();
    return CGraph::CreateNode(CGraphNodeIO::Type(), p);
  }
};

}  // namespace

TEST_F(StreamNodeIO, NewNodeHasDefaultsAndOnlyTriggerPins) {
  TIO n("relay", tqcore::CProperties());
  EXPECT_FALSE(n.isNIL());
  EXPECT_EQ("Stream::GenericIO", n.type());
  EXPECT_EQ("pin", tqcore::PGet<std::string>(n.data(), "PinNamePrefix", ""));
  EXPECT_EQ("UNDEF", tqcore::PGet<std::string>(n.data(), "NodeRole", ""));
  EXPECT_EQ("kENUM", tqcore::PGet<std::string>(n.data(), "@PinType", ""));
  EXPECT_EQ((std::vector<std::string>{"INPUT", "OUTPUT", "UNDEF"}),
            tqcore::PGet<std::vector<std::string>>(n.data(), "@NodeRole.ENUM", {}));
  const auto types = tqcore::PGet<std::vector<std::string>>(n.data(), "@PinType.ENUM", {});
  ASSERT_FALSE(types.empty());
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
  EXPECT_EQ(types.front(), tqcore::PGet<std::string>(n.data(), "PinType", ""));
  EXPECT_EQ(std::vector<std::string>{"_trigger_i:bool"}, Names(n.iPins()));
  EXPECT_EQ(std::vector<std::string>{"_trigger_o:bool"}, Names(n.oPins()));
  TIO unnamed("", tqcore::CProperties());
  EXPECT_TRUE(unnamed.isNIL());
}

TEST_F(StreamNodeIO, UpdateBuildsPinsOnlyFromAUsablePrefixAndType) {
  struct Case {
    const char* prefix;
    std::string type;
    std::vector<std::string> inputs;
  };
  const std::vector<Case> cases = {
      {"pin", Int32(), {"_trigger_i:bool", "pin_i:" + Int32()}},
      {"value", "string", {"_trigger_i:bool", "value_i:string"}},
      {"pin", "", {"_trigger_i:bool"}},
      {"pin", tqcore::CTypes::kUNDEFINED, {"_trigger_i:bool"}},
      {"", Int32(), {"_trigger_i:bool"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + "/" + c.type);
    tqcore::CProperties p;
    (void)tqcore::PSet<std::string>(p, "PinNamePrefix", c.prefix).isError();
    (void)tqcore::PSet<std::string>(p, "PinType", c.type).isError();
    TIO n("relay", p);
    n.update();
    EXPECT_EQ(c.inputs, Names(n.iPins()));
    std::vector<std::string> outputs = c.inputs;
    for (auto& s : outputs) s.replace(s.find("_i:"), 3, "_o:");
    EXPECT_EQ(outputs, Names(n.oPins()));
  }
}

TEST_F(StreamNodeIO, NewPrefixWaitsUntilNoPinIsConnected) {
  CTypeScope sink("Test::IOSink");
  CGraph g;
  CGraphNodeAbstract& io = MakeIO("pin", Int32());
  CTestNode& down = tqstreamtest::Create("Test::IOSink", Pins({"pin_o:" + Int32()}, {}));
  ASSERT_FALSE(g.nodeAdd(io, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(down, CGraph::kRUN).isError());
  io.update();
  std::string key;
  ASSERT_FALSE(g.connect(io.id(), "pin_o", down.id(), "pin_o", key).isError());
  (void)tqcore::PSet<std::string>(io.data(), "PinNamePrefix", "value").isError();
  io.update();
  EXPECT_FALSE(io.pinGet("pin_o", 'O').isNIL());
  EXPECT_TRUE(io.pinGet("value_o", 'O').isNIL());
  ASSERT_FALSE(g.disconnect(io.id(), "pin_o", down.id(), "pin_o").isError());
  io.update();
  EXPECT_TRUE(io.pinGet("pin_o", 'O').isNIL());
  EXPECT_FALSE(io.pinGet("value_i", 'I').isNIL());
  EXPECT_FALSE(io.pinGet("value_o", 'O').isNIL());
}

TEST_F(StreamNodeIO, RelaysTheBytesAndLeavesAnUnfedOutputEmpty) {
  static int32_t s_seen = 0;
  CTypeScope src("Test::IOSource", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    auto r = tqstream::OPinDataHelper<int32_t>::Put("out", ctx, -123456);
    if (r.isError()) return r.error();
    return uint64_t(0);
  });
  CTypeScope sink("Test::IOSink", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    s_seen = tqstream::IPinDataHelper<int32_t>::Get("in", ctx, 77, nullptr);
    return uint64_t(0);
  });
  for (bool fed : {true, false}) {
    SCOPED_TRACE(fed);
    s_seen = 0;
    CGraph g;
    CTestNode& up = tqstreamtest::Create("Test::IOSource", Pins({}, {"out:" + Int32()}));
    CGraphNodeAbstract& io = MakeIO("pin", Int32());
    CTestNode& down = tqstreamtest::Create("Test::IOSink", Pins({"in:" + Int32()}, {}));
    for (CGraphNodeAbstract* n : {static_cast<CGraphNodeAbstract*>(&up), &io, static_cast<CGraphNodeAbstract*>(&down)})
      ASSERT_FALSE(g.nodeAdd(*n, CGraph::kRUN).isError());
    io.update();
    std::string key;
    if (fed) ASSERT_FALSE(g.connect(up.id(), "out", io.id(), "pin_i", key).isError());
    ASSERT_FALSE(g.connect(io.id(), "pin_o", down.id(), "in", key).isError());
    g.update();
    auto r = g.runOnce([](const tqcore::CProgressInfo&) { return true; }, nullptr, nullptr);
    ASSERT_FALSE(r.isError()) << r.error().message();
    EXPECT_EQ(fed ? -123456 : 77, s_seen);
  }
}

TEST_F(StreamNodeIO, RunNeedsMatchingPinLists) {
  CGraph g;
  CGraphNodeAbstract& io = MakeIO("pin", Int32());
  ASSERT_FALSE(g.nodeAdd(io, CGraph::kRUN).isError());
  io.update();
  CGraphNodeAbstract::Pin extra;
  extra.btDir = 'I';
  extra.strName = "extra";
  extra.strType = Int32();
  ASSERT_FALSE(io.pinAdd({extra}).isError());
  tqstreamtest::TGraph tg;
  auto r = io.runNode(tg.context());
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Pin counts mismatch", r.error().messageOnly());
}
