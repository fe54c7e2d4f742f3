#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Pins;

namespace {

class StreamGraphFile : public ::testing::Test {
 protected:
  CTypeScope m_type{"Test::File"};
  CTestNode& make(CGraph& g, const std::vector<std::string>& in, const std::vector<std::string>& out) {
    CTestNode& n = tqstreamtest::Create("Test::File", Pins(in, out));
    EXPECT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
    return n;
  }
  // Two connected nodes with a moved position and a dynamic property of their own.
  void fill(CGraph& g) {
    CTestNode& a = make(g, {}, {"out:int32"});
    CTestNode& b = make(g, {"in:int32"}, {});
    ASSERT_FALSE(tqcore::PSet<float>(a.control(), "x", 12.5f).isError());
    ASSERT_FALSE(tqcore::PSet<std::string>(b.globals(), "Extra", "kept").isError());
    ASSERT_FALSE(tqcore::PSet<std::string>(g.dynamicProperties(), "Mine", "value").isError());
    std::string key;
    ASSERT_FALSE(g.connect(a.id(), "out", b.id(), "in", key).isError());
  }
  struct SNodeView {
    std::string name, tag, type;
    float x;
    std::string extra;
    bool operator==(const SNodeView&) const = default;
  };
  static std::vector<SNodeView> view(const CGraph& g) {
    std::vector<uint32_t> ids;
    g.nodes(ids, nullptr);
    std::vector<SNodeView> out;
    for (uint32_t id : ids) {
      const auto& n = static_cast<const CTestNode&>(g.nodeByID(id));
      out.push_back({n.name(), n.tag(), n.type(), tqcore::PGet<float>(n.control(), "x", -1.0f),
                     tqcore::PGet<std::string>(n.globals(), "Extra", "")});
    }
    return out;
  }
  static std::vector<std::string> edgeView(const CGraph& g) {
    std::vector<CGraph::Edge> list;
    g.edges(list);
    std::vector<std::string> out;
    for (const auto& e : list)
      out.push_back(g.nodeByID(e.idSrc()).name() + "." + e.strSrcPinName() + ">" + g.nodeByID(e.idTgt()).name() + "." +
                    e.strTgtPinName());
    return out;
  }
  static std::string Error(tqcore::CExpected<uint64_t>&& r) {
    return r.isError() ? std::string(r.error().messageOnly()) : std::string("<no error>");
  }
};

}  // namespace

TEST_F(StreamGraphFile, TwoConnectedNodesRoundTripThroughAFile) {
  CGraph g("Group::Name", CGraph::kTYPE_GRAPH);
  fill(g);
  const std::string path = tqtest::TempDir() + "\\graph.bin";  // callers may write the separator either way
  auto written = CGraph::ToFile(g, path);
  ASSERT_FALSE(written.isError()) << written.error().message();
  EXPECT_EQ(written.get(), tqtest::ReadFile(tqtest::TempDir() + "/graph.bin").size());
  auto loaded = CGraph::FromFile(path, CGraph::kTYPE_GRAPH);
  ASSERT_FALSE(loaded.isError()) << loaded.error().message();
  CGraph& copy = loaded.get();
  EXPECT_EQ("Group::Name", copy.name());
  EXPECT_EQ(view(g), view(copy));
  EXPECT_EQ(edgeView(g), edgeView(copy));
  EXPECT_EQ("value", tqcore::PGet<std::string>(copy.dynamicProperties(), "Mine", ""));
  EXPECT_EQ(tqcore::PGet<std::string>(g.dynamicProperties(), "Creation Date", "a"),
            tqcore::PGet<std::string>(copy.dynamicProperties(), "Creation Date", "b"));
  std::vector<uint32_t> ids;
  copy.nodes(ids, nullptr);
  EXPECT_TRUE(static_cast<CTestNode&>(copy.nodeByID(ids[1])).pinGet("in", 'I').bConnected);
}

TEST_F(StreamGraphFile, TreeLayout) {
  CGraph g("G::T", CGraph::kTYPE_GRAPH);
  make(g, {}, {});
  make(g, {}, {});
  const tqcore::CProperties tree = g.toProperties();
  std::vector<std::pair<std::string, uint32_t>> keys;
  tree.keys(keys);
  std::vector<std::string> names;
  for (const auto& k : keys) names.push_back(k.first);
  // The set lists its keys by name; no Edges for a graph without edges.
  EXPECT_EQ((std::vector<std::string>{"Dynamic", "FormatVersion", "Name", "Nodes", "NumberOfEdges", "NumberOfNodes",
                                      "ObjectType", "Platform"}),
            names);
  EXPECT_EQ("Graph", tqcore::PGet<std::string>(tree, "ObjectType", ""));
  EXPECT_EQ("Orvantis", tqcore::PGet<std::string>(tree, "Platform", ""));
  EXPECT_EQ("3", tqcore::PGet<std::string>(tree, "FormatVersion", ""));
  EXPECT_EQ(0u, tqcore::PGet<uint64_t>(tree, "NumberOfEdges", 9));
  CGraph copy;
  ASSERT_FALSE(copy.fromProperties(tree).isError());
  std::vector<uint32_t> ids;
  EXPECT_EQ(2u, copy.nodes(ids, nullptr));
}

TEST_F(StreamGraphFile, ReadingErrors) {
  CGraph full("G::Full", CGraph::kTYPE_GRAPH);
  fill(full);
  const tqcore::CProperties good = full.toProperties();
  auto with = [&](const std::string& key, const std::string& value) {
    tqcore::CProperties t = good;
    EXPECT_FALSE(tqcore::PSet<std::string>(t, key, value).isError());
    return t;
  };
  {
    CGraph g;
    EXPECT_EQ("Not a graph", Error(g.fromProperties(tqcore::CProperties())));
  }
  {
    CGraph g;
    EXPECT_EQ("Version Mismatch. Found 2, Expected 3", Error(g.fromProperties(with("FormatVersion", "2"))));
  }
  {
    CGraph empty("G::Empty", CGraph::kTYPE_GRAPH);
    CGraph g;
    EXPECT_EQ("Object pre-validation failed: For Nodes, No property [Nodes]", Error(g.fromProperties(empty.toProperties())));
  }
  {
    tqcore::CProperties t;
    ASSERT_FALSE(tqcore::PSet<std::string>(t, "ObjectType", "Graph").isError());
    ASSERT_FALSE(tqcore::PSet<std::string>(t, "FormatVersion", "3").isError());
    CGraph g;
    const std::string e = Error(g.fromProperties(t));
    EXPECT_EQ(0u, e.find("Object pre-validation failed: For Name, No property [Name]\nFor NumberOfNodes,")) << e;
  }
  {
    tqcore::CProperties t = good;
    ASSERT_FALSE(tqcore::PSet<uint64_t>(t, "NumberOfNodes", 3).isError());
    CGraph g;
    EXPECT_EQ("Node count mismatch", Error(g.fromProperties(t)));
  }
}

TEST_F(StreamGraphFile, NodeAndEdgeValidation) {
  CGraph full("G::Full", CGraph::kTYPE_GRAPH);
  fill(full);
  const tqcore::CProperties good = full.toProperties();
  std::vector<uint32_t> ids;
  full.nodes(ids, nullptr);
  const std::string first = full.nodeByID(ids[0]).name();
  const std::string second = full.nodeByID(ids[1]).name();
  tqcore::CProperties nodes = tqcore::PGet<tqcore::CProperties>(good, "Nodes", {});
  {
    // A second entry carrying the first one's unique tag.
    tqcore::CProperties t = good;
    tqcore::CProperties n = nodes;
    tqcore::CProperties e2 = tqcore::PGet<tqcore::CProperties>(n, second, {});
    const std::string tag = tqcore::PGet<std::string>(tqcore::PGet<tqcore::CProperties>(n, first, {}), "NodeUniqueTag", "");
    ASSERT_FALSE(tqcore::PSet<std::string>(e2, "NodeUniqueTag", tag).isError());
    ASSERT_FALSE(tqcore::PSet<tqcore::CProperties>(n, second, e2).isError());
    ASSERT_FALSE(tqcore::PSet<tqcore::CProperties>(t, "Nodes", n).isError());
    CGraph g;
    EXPECT_EQ("Node validation failed: duplicate unique tag " + tag, Error(g.fromProperties(t)));
  }
  {
    tqcore::CProperties t = good;
    tqcore::CProperties edges = tqcore::PGet<tqcore::CProperties>(t, "Edges", {});
    std::vector<std::pair<std::string, uint32_t>> keys;
    edges.keys(keys);
    tqcore::CProperties e = tqcore::PGet<tqcore::CProperties>(edges, keys[0].first, {});
    ASSERT_FALSE(tqcore::PSet<uint32_t>(e, "TargetNodeID", 4000000000u).isError());
    ASSERT_FALSE(tqcore::PSet<tqcore::CProperties>(edges, keys[0].first, e).isError());
    ASSERT_FALSE(tqcore::PSet<tqcore::CProperties>(t, "Edges", edges).isError());
    CGraph g;
    EXPECT_EQ("(0) Edge validation failed: unknown node id 4000000000", Error(g.fromProperties(t)));
  }
  {
    // A node entry without a tag gets a fresh one.
    tqcore::CProperties t;
    CGraph one("G::One", CGraph::kTYPE_GRAPH);
    make(one, {}, {});
    t = one.toProperties();
    CGraph g;
    ASSERT_EQ("<no error>", Error(g.fromProperties(t)));
    g.nodes(ids, nullptr);
    EXPECT_FALSE(static_cast<CTestNode&>(g.nodeByID(ids[0])).tag().empty());
  }
}

TEST_F(StreamGraphFile, NodesRenamedAlikeBothSurvive) {
  CGraph g("G::Alike", CGraph::kTYPE_GRAPH);
  fill(g);
  std::vector<uint32_t> ids;
  g.nodes(ids, nullptr);
  for (uint32_t id : ids) g.nodeByID(id).setName("same");
  const tqcore::CProperties tree = g.toProperties();
  const tqcore::CProperties nodes = tqcore::PGet<tqcore::CProperties>(tree, "Nodes", {});
  EXPECT_TRUE(nodes.contains("same"));
  EXPECT_TRUE(nodes.contains("same.1"));
  CGraph copy;
  auto r = copy.fromProperties(tree);
  ASSERT_FALSE(r.isError()) << r.error().message();
  EXPECT_EQ(view(g), view(copy));
  EXPECT_EQ(1u, edgeView(copy).size());
}

TEST_F(StreamGraphFile, FileErrors) {
  CGraph g;
  fill(g);
  const std::string missingFolder = tqtest::TempDir() + "/no/such/folder/g.bin";
  auto w = CGraph::ToFile(g, missingFolder);
  ASSERT_TRUE(w.isError());
  EXPECT_EQ("Could not open file \"" + missingFolder + "\" for writing", std::string(w.error().messageOnly()));
  auto missing = CGraph::FromFile(tqtest::TempDir() + "/absent.bin", CGraph::kTYPE_GRAPH);
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Could not load file", missing.error().messageOnly());
  tqtest::WriteFile(tqtest::TempDir() + "/text.bin", "this is not a property set at all");
  testing::internal::CaptureStderr();
  auto text = CGraph::FromFile(tqtest::TempDir() + "/text.bin", CGraph::kTYPE_GRAPH);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(text.isError());
  EXPECT_STREQ("Not a graph", text.error().messageOnly());
}

TEST_F(StreamGraphFile, FailedSaveLeavesTheExistingFile) {
  CGraph small("G::Small", CGraph::kTYPE_GRAPH);
  make(small, {}, {});
  const std::string path = tqtest::TempDir() + "/keep.bin";
  ASSERT_FALSE(CGraph::ToFile(small, path).isError());
  const std::string before = tqtest::ReadFile(path);
  CGraph big("G::Big", CGraph::kTYPE_GRAPH);
  fill(big);
  // Writes past a few bytes fail (EFBIG) for the rest of this test.
  struct rlimit old {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  tight.rlim_cur = 64;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
  auto r = CGraph::ToFile(big, path);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(r.isError());
  EXPECT_EQ("Could not open file \"" + path + "\" for writing", std::string(r.error().messageOnly()));
  EXPECT_EQ(before, tqtest::ReadFile(path));
  auto back = CGraph::FromFile(path, CGraph::kTYPE_GRAPH);
  ASSERT_FALSE(back.isError());
  EXPECT_EQ("G::Small", back.get().name());
  // No temporary file is left beside it.
  EXPECT_EQ(0, tqtest::RunProcess({"/usr/bin/find", tqtest::TempDir(), "-name", "*.tmp"}).out.size());
}
