#include <string>
#include <vector>

#include "acc_image3d.h"
#include "core_type_system.h"
#include "stream_gn_const.h"
#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;
using tqstream::CGraphNodeConst;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Pins;

namespace {

class TConst : public CGraphNodeConst {
 public:
  TConst(const std::string& name, const tqcore::CProperties& p) : CGraphNodeConst(name, p) {}
};

struct SSeen {
  int64_t i8 = -1;
  int32_t i4 = -1;
  float f = -1;
  bool b = true;
  std::string s = "unset", fp = "unset";
};
SSeen& Seen() {
  static SSeen seen;
  return seen;
}

// Runs a constant node with the given data (replacing its data when `only`) into a reading node.
std::string RunConst(const tqcore::CProperties& p, bool only) {
  CTypeScope sink("Test::ConstSink", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    Seen().i8 = tqstream::IPinDataHelper<int64_t>::Get("i8", ctx, -1, nullptr);
    Seen().i4 = tqstream::IPinDataHelper<int32_t>::Get("i4", ctx, -1, nullptr);
    Seen().f = tqstream::IPinDataHelper<float>::Get("f", ctx, -1, nullptr);
    Seen().b = tqstream::IPinDataHelper<bool>::Get("b", ctx, true, nullptr);
    Seen().s = tqstream::IPinDataHelper<std::string>::Get("s", ctx, "unset", nullptr);
    Seen().fp = tqstream::IPinDataHelper<std::string>::Get("fp", ctx, "unset", nullptr);
    return uint64_t(0);
  });
  Seen() = SSeen();
  TConst proto(CGraphNodeConst::Type(), tqcore::CProperties());
  EXPECT_FALSE(CGraph::RegisterNodeType(proto).isError());
  std::string out;
  {
    CGraph g;
    CGraphNodeAbstract& c = CGraph::CreateNode(CGraphNodeConst::Type(), p);
    if (only) c.data() = p;
    CTestNode& down = tqstreamtest::Create("Test::ConstSink", Pins({"i8:int64", "i4:int32", "f:float32", "b:bool",
                                                                     "s:string", "fp:string"},
                                                                    {}));
    EXPECT_FALSE(g.nodeAdd(c, CGraph::kRUN).isError());
    EXPECT_FALSE(g.nodeAdd(down, CGraph::kRUN).isError());
    std::string key;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"integer8-out", "i8"},
                                                                                  {"integer4-out", "i4"},
                                                                                  {"float-out", "f"},
                                                                                  {"boolean-out", "b"},
                                                                                  {"string-out", "s"},
                                                                                  {"filepath-out", "fp"}})
      EXPECT_FALSE(g.connect(c.id(), from, down.id(), to, key).isError()) << from;
    g.update();
    testing::internal::CaptureStderr();
    auto r = g.runOnce([](const tqcore::CProgressInfo&) { return true; }, nullptr, nullptr);
    out = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.isError()) << r.error().message();
  }
  (void)CGraph::UnregisterNodeType(CGraphNodeConst::Type()).isError();
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(StreamNodeConst, KeysPinsAndHints) {
  const std::vector<std::string> keys = {"value (   int64)", "value (   int32)", "value (   int16)", "value (    int8)",
                                         "value (  uint64)", "value (  uint32)", "value (  uint16)", "value (   uint8)",
                                         "value (  double)", "value (   float)", "value (    bool)", "value (  string)",
                                         "value (filepath)", "value ( dirpath)"};
  CGraphNodeConst nil;
  EXPECT_TRUE(nil.isNIL());
  EXPECT_EQ(1u, nil.oPins().size());  // the trigger output only
  for (const auto& k : keys) {
    EXPECT_EQ(16u, k.size());
    EXPECT_TRUE(nil.data().contains(k)) << k;
  }
  EXPECT_FALSE(nil.data().contains("value (   shape)"));
  EXPECT_EQ("kFILESELECT", tqcore::PGet<std::string>(nil.data(), "@value (filepath)", ""));
  EXPECT_EQ("kFOLDERSELECT", tqcore::PGet<std::string>(nil.data(), "@value ( dirpath)", ""));

  TConst named("c", tqcore::CProperties());
  EXPECT_FALSE(named.isNIL());
  const std::vector<std::pair<std::string, std::string>> pins = {
      {"integer8-out", "int64"}, {"integer4-out", "int32"}, {"integer2-out", "int16"}, {"integer1-out", "int8"},
      {"uinteger8-out", "uint64"}, {"uinteger4-out", "uint32"}, {"uinteger2-out", "uint16"},
      {"uinteger1-out", "uint8"}, {"double-out", "float64"}, {"float-out", "float32"}, {"boolean-out", "bool"},
      {"string-out", "string"}, {"filepath-out", "string"}, {"dirpath-out", "string"}, {"shape-out", "shape"}};
  EXPECT_EQ(pins.size() + 1, named.oPins().size());
  for (const auto& [name, type] : pins) EXPECT_EQ(type, named.pinGet(name, 'O').strType) << name;
  EXPECT_EQ(1u, named.iPins().size());
}

TEST(StreamNodeConst, CloneWritesItsValuesAndWarnsOnlyForTheShape) {
  tqcore::CProperties p;
  (void)tqcore::PSet<int32_t>(p, "value (   int32)", 7).isError();
  (void)tqcore::PSet<std::string>(p, "value (filepath)", "/a/b").isError();
  (void)tqcore::PSet<std::string>(p, "value (  string)", "text").isError();
  const std::string err = RunConst(p, false);
  EXPECT_EQ(7, Seen().i4);
  EXPECT_EQ(0, Seen().i8);
  EXPECT_EQ(0.0f, Seen().f);
  EXPECT_FALSE(Seen().b);
  EXPECT_EQ("text", Seen().s);
  EXPECT_EQ("/a/b", Seen().fp);
  EXPECT_EQ(1u, Count(err, "[WARNING]: For ")) << err;
  EXPECT_NE(std::string::npos, err.find("[WARNING]: For value (   shape), E=")) << err;
}

TEST(StreamNodeConst, DataWithOnlyOneKeyWarnsFourteenTimes) {
  tqcore::CProperties p;
  (void)tqcore::PSet<int32_t>(p, "value (   int32)", 7).isError();
  const std::string err = RunConst(p, true);
  EXPECT_EQ(14u, Count(err, "[WARNING]: For ")) << err;
  EXPECT_EQ(0u, err.find("[WARNING]: For value (   int64), E=")) << err;
  EXPECT_EQ(7, Seen().i4);
  EXPECT_EQ(0, Seen().i8);
}

TEST(StreamNodeConst, IllTypedValueWarnsAndWritesZero) {
  tqcore::CProperties p;
  (void)tqcore::PSet<std::string>(p, "value (   int32)", "seven").isError();
  (void)tqcore::PSet<double>(p, "value (   int64)", 2.5).isError();
  const std::string err = RunConst(p, true);
  EXPECT_EQ(0, Seen().i4);
  EXPECT_EQ(0, Seen().i8);
  EXPECT_NE(std::string::npos, err.find("[WARNING]: For value (   int32), E=")) << err;
  EXPECT_NE(std::string::npos, err.find("[WARNING]: For value (   int64), E=")) << err;
}

TEST(StreamNodeConst, ProcessedImageEntryIsNotImplemented) {
  CGraph g;
  auto r = tqstream::GetProcessedImageByGraph("anything", g);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Not implemented yet", r.error().messageOnly());
}
