#include <string>
#include <vector>

#include "stream_gn_io.h"
#include "stream_gn_subgraph.h"
#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;
using tqstream::CGraphNodeIO;
using tqstream::CGraphNodeSubGraph;
using tqstreamtest::CTypeScope;
using tqstreamtest::Int32;
using tqstreamtest::Pins;

namespace {

class TIO : public CGraphNodeIO {
 public:
  TIO(const std::string& name, const tqcore::CProperties& p) : CGraphNodeIO(name, p) {}
};
class TSub : public CGraphNodeSubGraph {
 public:
  TSub(const std::string& name, const tqcore::CProperties& p) : CGraphNodeSubGraph(name, p) {}
};

std::vector<std::string> Names(const std::vector<CGraphNodeAbstract::Pin>& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p.strName);
  return names;
}

tqcore::CProperties PathData(const std::string& path) {
  tqcore::CProperties p;
  (void)tqcore::PSet<std::string>(p, "SubGraphPath", path).isError();
  return p;
}

class StreamNodeSubGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    TIO io(CGraphNodeIO::Type(), tqcore::CProperties());
    TSub sub(CGraphNodeSubGraph::Type(), tqcore::CProperties());
    ASSERT_FALSE(CGraph::RegisterNodeType(io).isError());
    ASSERT_FALSE(CGraph::RegisterNodeType(sub).isError());
  }
  void TearDown() override {
    EXPECT_FALSE(CGraph::UnregisterNodeType(CGraphNodeIO::Type()).isError());
    EXPECT_FALSE(CGraph::UnregisterNodeType(CGraphNodeSubGraph::Type()).isError());
  }
  // Writes a graph of `count` free IO nodes of the prefix and returns its path.
  static std::string WriteIOGraph(const std::string& file, const std::string& prefix, int count) {
    CGraph g("inner", CGraph::kTYPE_GRAPH);
    for (int i = 0; i < count; ++i) {
      tqcore::CProperties p;
      (void)tqcore::PSet<std::string>(p, "PinNamePrefix", prefix).isError();
      (void)tqcore::PSet<std::string>(p, "PinType", Int32()).isError();
      CGraphNodeAbstract& n = CGraph::CreateNode(CGraphNodeIO::Type(), p);
      n.update();
      EXPECT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
    }
    const std::string path = tqtest::TempDir() + "/" + file;
    auto r = CGraph::ToFile(g, path);
    EXPECT_FALSE(r.isError()) << r.error().message();
    return path;
  }
  // A sub-graph node over the file, updated (which loads the file).
  static CGraphNodeAbstract& MakeSub(const std::string& path) {
    CGraphNodeAbstract& n = CGraph::CreateNode(CGraphNodeSubGraph::Type(), PathData(path));
    n.update();
    return n;
  }
};

}  // namespace

TEST_F(StreamNodeSubGraph, NewNodeHasOnlyTriggerPinsAndCannotRun) {
  TSub n("sub", tqcore::CProperties());
  EXPECT_EQ("Stream::SubGraph", n.type());
  EXPECT_EQ("", tqcore::PGet<std::string>(n.data(), "SubGraphPath", "unset"));
  EXPECT_EQ("kFILESELECT", tqcore::PGet<std::string>(n.data(), "@SubGraphPath", ""));
  n.update();
  EXPECT_EQ(std::vector<std::string>{"_trigger_i"}, Names(n.iPins()));
  EXPECT_EQ(std::vector<std::string>{"_trigger_o"}, Names(n.oPins()));
  auto r = n.runNode(CGraph::GetGraphContextNIL());
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("No sub-graph ready", r.error().messageOnly());
}

TEST_F(StreamNodeSubGraph, ExposesFreeIOPinsWithUniqueNamesAndRemarks) {
  const std::string path = WriteIOGraph("two.bin", "x", 2);
  CGraphNodeAbstract& n = MakeSub(path);
  EXPECT_EQ((std::vector<std::string>{"_trigger_i", "x_i", "x_i.1"}), Names(n.iPins()));
  EXPECT_EQ((std::vector<std::string>{"_trigger_o", "x_o", "x_o.1"}), Names(n.oPins()));
  EXPECT_EQ(Int32(), n.pinGet("x_i.1", 'I').strType);
  const std::string remarks = tqcore::PGet<std::string>(n.control(), "Remarks", "");
  const auto lines = tqtest::RegexSplit(remarks, "\n");
  ASSERT_EQ(4u, lines.size()) << remarks;
  EXPECT_TRUE(tqtest::RegexMatch(lines[0], "\\( inputs\\) transfers foreseen for " + n.name() + "/x_i -> N[0-9a-f]{8}/x_i"))
      << lines[0];
  EXPECT_TRUE(tqtest::RegexMatch(lines[3], "\\(outputs\\) transfers foreseen for " + n.name() + "/x_o\\.1 -> N[0-9a-f]{8}/x_o"))
      << lines[3];
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
}

TEST_F(StreamNodeSubGraph, RunsTheInnerGraphWithTheTransferredValues) {
  CTypeScope producer("Test::SubProducer", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    (void)tqstream::OPinDataHelper<int32_t>::Put("a", ctx, 5).isError();
    (void)tqstream::OPinDataHelper<int32_t>::Put("b", ctx, 9).isError();
    return uint64_t(0);
  });
  static int32_t seen[2];
  CTypeScope consumer("Test::SubConsumer", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    seen[0] = tqstream::IPinDataHelper<int32_t>::Get("p", ctx, -1, nullptr);
    seen[1] = tqstream::IPinDataHelper<int32_t>::Get("q", ctx, -1, nullptr);
    return uint64_t(0);
  });
  seen[0] = seen[1] = 0;
  const std::string path = WriteIOGraph("relay.bin", "x", 2);
  {
    CGraph g;
    CGraphNodeAbstract& from = tqstreamtest::Create("Test::SubProducer", Pins({}, {"a:" + Int32(), "b:" + Int32()}));
    CGraphNodeAbstract& sub = MakeSub(path);
    CGraphNodeAbstract& to = tqstreamtest::Create("Test::SubConsumer", Pins({"p:" + Int32(), "q:" + Int32()}, {}));
    for (CGraphNodeAbstract* n : {&from, &sub, &to}) ASSERT_FALSE(g.nodeAdd(*n, CGraph::kRUN).isError());
    std::string key;
    ASSERT_FALSE(g.connect(from.id(), "a", sub.id(), "x_i", key).isError());
    ASSERT_FALSE(g.connect(from.id(), "b", sub.id(), "x_i.1", key).isError());
    ASSERT_FALSE(g.connect(sub.id(), "x_o", to.id(), "p", key).isError());
    ASSERT_FALSE(g.connect(sub.id(), "x_o.1", to.id(), "q", key).isError());
    auto r = g.runOnce([](const tqcore::CProgressInfo&) { return true; }, nullptr, nullptr);
    ASSERT_FALSE(r.isError()) << r.error().message();
  }
  EXPECT_EQ(5, seen[0]);
  EXPECT_EQ(9, seen[1]);
}

TEST_F(StreamNodeSubGraph, PathChangesReplaceThePinsOnlyWhileNothingIsConnected) {
  const std::string a = WriteIOGraph("a.bin", "x", 1);
  const std::string b = WriteIOGraph("b.bin", "y", 1);
  std::string backslashed = b;
  for (char& c : backslashed)
    if ('/' == c) c = '\\';
  CGraphNodeAbstract& n = MakeSub(a);
  struct Case {
    std::string path;
    std::vector<std::string> inputs;
  };
  const std::vector<Case> cases = {
      {b, {"_trigger_i", "y_i"}},
      {a, {"_trigger_i", "x_i"}},
      {"", {"_trigger_i"}},
      {backslashed, {"_trigger_i", "y_i"}},
  };
  for (const Case& c : cases) {
    (void)tqcore::PSet<std::string>(n.data(), "SubGraphPath", c.path).isError();
    testing::internal::CaptureStderr();
    n.update();
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << c.path;
    EXPECT_EQ(c.inputs, Names(n.iPins())) << c.path;
  }
  // Wired: the embedded file stays.
  CGraph g;
  CGraphNodeAbstract& down = tqstreamtest::Create(CGraphNodeIO::Type(), tqcore::CProperties());
  down.update();
  ASSERT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(down, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(n.id(), "_trigger_o", down.id(), "_trigger_i", key).isError());
  (void)tqcore::PSet<std::string>(n.data(), "SubGraphPath", a).isError();
  n.update();
  EXPECT_EQ((std::vector<std::string>{"_trigger_i", "y_i"}), Names(n.iPins()));
}

TEST_F(StreamNodeSubGraph, UnreadableFileIsReportedOnce) {
  CGraphNodeAbstract& n = MakeSub(tqtest::TempDir() + "/missing.bin");
  testing::internal::CaptureStderr();
  n.update();
  n.update();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());  // reported when the node was created
  (void)tqcore::PSet<std::string>(n.data(), "SubGraphPath", tqtest::TempDir() + "/other.bin").isError();
  testing::internal::CaptureStderr();
  n.update();
  n.update();
  EXPECT_EQ("[SUBGRAPH]: Could not load graph from binary file.\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(std::vector<std::string>{"_trigger_i"}, Names(n.iPins()));
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
}

TEST_F(StreamNodeSubGraph, AFileThatEmbedsItselfFailsInsteadOfRecursing) {
  const std::string path = tqtest::TempDir() + "/self.bin";
  {
    CGraph g("self", CGraph::kTYPE_GRAPH);
    testing::internal::CaptureStderr();
    CGraphNodeAbstract& inner = MakeSub(path);  // the file does not exist yet
    (void)testing::internal::GetCapturedStderr();
    ASSERT_FALSE(g.nodeAdd(inner, CGraph::kRUN).isError());
    ASSERT_FALSE(CGraph::ToFile(g, path).isError());
  }
  testing::internal::CaptureStderr();
  CGraphNodeAbstract& n = MakeSub(path);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("[ERROR]: Recursive sub-graph " + path + "\n")) << err;
  EXPECT_FALSE(n.isNIL());
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
}
