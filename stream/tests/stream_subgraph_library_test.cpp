#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "stream_gn_io.h"
#include "stream_gn_subgraph.h"
#include "stream_graph.h"
#include "stream_graph_pin_rw.h"
#include "stream_service_graph_subsystem.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CCSGraphSubSystem;
using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;

namespace {

tqcore::CCSConfiguration& Config() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  auto r = tqcore::CCSOperatingSystem::GetFilesMatching(folder, "[^.]", files);  // not "." nor ".."
  if (r.isError()) (void)r.error();
  return files;
}

class StreamSubGraphLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = {Config().get<std::string>("system.data", ""), Config().get<std::string>("system.common", "")};
    for (const char* base : {"/data", "/common"}) ASSERT_EQ(0, ::mkdir((tqtest::TempDir() + base).c_str(), 0700));
    setBases(tqtest::TempDir() + "/data", tqtest::TempDir() + "/common");
    m_service.update();
  }
  void TearDown() override {
    m_service.clear();
    setBases(m_saved[0], m_saved[1]);
  }
  static void setBases(const std::string& data, const std::string& common) {
    Config().set<std::string>("system.data", data);
    Config().set<std::string>("system.common", common);
  }
  std::string dataFolder() const { return tqtest::TempDir() + "/data/subgraphs"; }
  std::string commonFolder() const { return tqtest::TempDir() + "/common/subgraphs"; }

  // A graph of `ios` free IO nodes of prefix "x" carrying the dynamic entries given.
  static void Fill(CGraph& g, const std::vector<std::pair<std::string, std::string>>& dynamic, int ios) {
    for (const auto& [k, v] : dynamic) (void)tqcore::PSet<std::string>(g.dynamicProperties(), k, v).isError();
    for (int i = 0; i < ios; ++i) {
      tqcore::CProperties p;
      (void)tqcore::PSet<std::string>(p, "PinNamePrefix", "x").isError();
      (void)tqcore::PSet<std::string>(p, "PinType", "int32").isError();
      CGraphNodeAbstract& n = CGraph::CreateNode(tqstream::CGraphNodeIO::Type(), p);
      n.update();
      EXPECT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
    }
  }

  CCSGraphSubSystem m_service;
  std::vector<std::string> m_saved;
};

}  // namespace

TEST_F(StreamSubGraphLibrary, DeployWritesANamedFileThatRecordsItsPath) {
  EXPECT_TRUE(IsFolder(dataFolder()));
  EXPECT_TRUE(IsFolder(commonFolder()));
  std::string first;
  for (int i = 0; i < 2; ++i) {
    CGraph g;
    Fill(g, {{"Name", "Filters::Smooth"}, {"Filename", ""}}, 0);
    auto r = m_service.deploy(g);
    ASSERT_FALSE(r.isError()) << r.error().message();
    EXPECT_TRUE(r.get());
    EXPECT_EQ("", tqcore::PGet<std::string>(g.dynamicProperties(), "Filename", "unset"));  // the graph is untouched
  }
  const auto files = FilesIn(commonFolder());
  ASSERT_EQ(2u, files.size());
  EXPECT_NE(files[0], files[1]);
  for (const std::string& path : files) {
    EXPECT_TRUE(tqtest::RegexMatch(path, commonFolder() + "/Graph_-[0-9a-f]{16}-[0-9a-f]{16}\\.bin")) << path;
    auto tree = tqcore::CProperties::LoadEx(path, "default");
    ASSERT_FALSE(tree.isError());
    const auto dynamic = tqcore::PGet<tqcore::CProperties>(tree.get(), "Dynamic", tqcore::CProperties());
    EXPECT_EQ(path, tqcore::PGet<std::string>(dynamic, "Filename", ""));
    EXPECT_EQ("Filters::Smooth", tqcore::PGet<std::string>(dynamic, "Name", ""));
  }
  // A graph loaded from a deployed file goes back to that file.
  CGraph again;
  Fill(again, {{"Name", "Filters::Smooth"}, {"Filename", files[0]}}, 0);
  ASSERT_FALSE(m_service.deploy(again).isError());
  EXPECT_EQ(files, FilesIn(commonFolder()));
}

TEST_F(StreamSubGraphLibrary, DeployRefusesBadNamesAndMissingFolders) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> dynamic;
    const char* error;
  };
  for (const Case& c : {Case{{{"Name", "Smooth"}}, "Name must be <group>::<name>"},
                        Case{{{"Name", "Filters:Smooth"}}, "Name must be <group>::<name>"}}) {
    CGraph g;
    Fill(g, c.dynamic, 0);
    auto r = m_service.deploy(g);
    ASSERT_TRUE(r.isError());
    EXPECT_STREQ(c.error, r.error().messageOnly());
  }
  EXPECT_TRUE(FilesIn(commonFolder()).empty());
  setBases("", "");
  CGraph g;
  Fill(g, {{"Name", "Filters::Smooth"}}, 0);
  auto r = m_service.deploy(g);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("No folder for sub-graphs", r.error().messageOnly());
  auto bound = m_service.bindToSubGraphs();
  ASSERT_FALSE(bound.isError());
  EXPECT_EQ(0u, bound.get());
  EXPECT_FALSE(IsFolder("/subgraphs"));
}

TEST_F(StreamSubGraphLibrary, BindRegistersOneStubPerNameAndCountsEveryFile) {
  auto write = [](const std::string& path, const std::vector<std::pair<std::string, std::string>>& dynamic) {
    CGraph g;
    Fill(g, dynamic, 0);
    ASSERT_FALSE(CGraph::ToFile(g, path).isError());
  };
  const std::vector<std::pair<std::string, std::string>> described = {
      {"Name", "Filters::Sharpen"}, {"Version", "1.2"}, {"Copyright", "(C) us"}, {"Authors", "Ann"}, {"Description", "Sharper"}};
  write(dataFolder() + "/Graph_a.bin", described);
  write(commonFolder() + "/Graph_b.bin", {{"Name", "Filters::Sharpen"}, {"Version", "9.9"}});
  write(commonFolder() + "/MyGraph_test.bin.old", {{"Name", "Filters::Old"}});
  {  // a file whose description has no name
    tqcore::CProperties tree = CGraph().toProperties();
    tqcore::CProperties dynamic;
    (void)tqcore::PSet<std::string>(dynamic, "Version", "1").isError();
    (void)tqcore::PSet<tqcore::CProperties>(tree, "Dynamic", dynamic).isError();
    ASSERT_FALSE(tqcore::CProperties::SaveEx(tree, commonFolder() + "/Graph_c.bin", "default").isError());
  }
  write(commonFolder() + "/notes.txt", {{"Name", "Filters::Ignored"}});
  m_service.clear();
  testing::internal::CaptureStderr();
  auto bound = m_service.bindToSubGraphs();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(bound.isError());
  EXPECT_EQ(4u, bound.get());
  EXPECT_TRUE(CGraph::IsNodeTypeRegistered("Filters::Old"));
  EXPECT_FALSE(CGraph::IsNodeTypeRegistered("Filters::Ignored"));
  const CGraphNodeAbstract& proto = CGraph::PrototypeForType("Filters::Sharpen");
  ASSERT_FALSE(proto.isNIL());
  EXPECT_TRUE(tqstream::IsNodeSubGraph(proto));
  EXPECT_EQ("Filters::Sharpen 1.2\n(C) us\n--\n    Authors: Ann\nDescription: Sharper\n",
            tqcore::PGet<std::string>(proto.control(), "Remarks", ""));
  const auto dynamic = tqcore::PGet<tqcore::CProperties>(proto.control(), "Dynamic", tqcore::CProperties());
  EXPECT_EQ(dataFolder() + "/Graph_a.bin", tqcore::PGet<std::string>(dynamic, "Filename", ""));  // the data folder wins
  EXPECT_NE(std::string::npos, err.find(commonFolder() + "/Graph_c.bin")) << err;  // no name: nothing registered

  // A stub made from the kind carries the file's description in its data.
  CGraphNodeAbstract& stub = CGraph::CreateNode("Filters::Sharpen", tqcore::CProperties());
  ASSERT_FALSE(stub.isNIL());
  EXPECT_TRUE(tqstream::IsNodeSubGraph(stub));
  const auto stubDynamic = tqcore::PGet<tqcore::CProperties>(stub.data(), "Dynamic", tqcore::CProperties());
  EXPECT_EQ(dataFolder() + "/Graph_a.bin", tqcore::PGet<std::string>(stubDynamic, "Filename", ""));
  auto run = stub.runNode(CGraph::GetGraphContextNIL());
  ASSERT_FALSE(run.isError());
  EXPECT_EQ(0u, run.get());
  EXPECT_FALSE(CGraph::DestroyNode(stub).isError());
  tqstream::CGraphNodeSubStub nil;
  EXPECT_FALSE(tqstream::IsNodeSubGraph(nil));
}

TEST_F(StreamSubGraphLibrary, ASubGraphNodeOverADeployedGraphRunsIt) {
  CGraph g;
  Fill(g, {{"Name", "Relays::Two"}}, 2);
  ASSERT_FALSE(m_service.deploy(g).isError());
  m_service.update();
  const auto dynamic =
      tqcore::PGet<tqcore::CProperties>(CGraph::PrototypeForType("Relays::Two").control(), "Dynamic", tqcore::CProperties());
  const std::string path = tqcore::PGet<std::string>(dynamic, "Filename", "");
  ASSERT_FALSE(path.empty());
  tqcore::CProperties p;
  (void)tqcore::PSet<std::string>(p, "SubGraphPath", path).isError();
  CGraphNodeAbstract& sub = CGraph::CreateNode(tqstream::CGraphNodeSubGraph::Type(), p);
  sub.update();
  std::vector<std::string> names;
  for (const auto* pins : {&sub.iPins(), &sub.oPins()})
    for (const auto& pin : *pins) names.push_back(pin.strName);
  EXPECT_EQ((std::vector<std::string>{"_trigger_i", "x_i", "x_i.1", "_trigger_o", "x_o", "x_o.1"}), names);
  // Values go in through both inputs and come out of the matching outputs.
  tqstreamtest::CTypeScope from("Test::Feed", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    (void)tqstream::OPinDataHelper<int32_t>::Put("a", ctx, 11).isError();
    (void)tqstream::OPinDataHelper<int32_t>::Put("b", ctx, -4).isError();
    return uint64_t(0);
  });
  static int32_t seen[2];
  tqstreamtest::CTypeScope to("Test::Drain", [](CGraphNodeAbstract&, CGraphContext& ctx) -> tqcore::CExpected<uint64_t> {
    seen[0] = tqstream::IPinDataHelper<int32_t>::Get("p", ctx, 0, nullptr);
    seen[1] = tqstream::IPinDataHelper<int32_t>::Get("q", ctx, 0, nullptr);
    return uint64_t(0);
  });
  {
    CGraph outer;
    CGraphNodeAbstract& a = tqstreamtest::Create("Test::Feed", tqstreamtest::Pins({}, {"a:int32", "b:int32"}));
    CGraphNodeAbstract& z = tqstreamtest::Create("Test::Drain", tqstreamtest::Pins({"p:int32", "q:int32"}, {}));
    for (CGraphNodeAbstract* n : {&a, &sub, &z}) ASSERT_FALSE(outer.nodeAdd(*n, CGraph::kRUN).isError());
    std::string key;
    for (const auto& [s, sp, t, tp] : std::vector<std::tuple<CGraphNodeAbstract*, const char*, CGraphNodeAbstract*, const char*>>{
             {&a, "a", &sub, "x_i"}, {&a, "b", &sub, "x_i.1"}, {&sub, "x_o", &z, "p"}, {&sub, "x_o.1", &z, "q"}})
      ASSERT_FALSE(outer.connect(s->id(), sp, t->id(), tp, key).isError()) << sp;
    auto r = outer.runOnce([](const tqcore::CProgressInfo&) { return true; }, nullptr, nullptr);
    ASSERT_FALSE(r.isError()) << r.error().message();
  }
  EXPECT_EQ(11, seen[0]);
  EXPECT_EQ(-4, seen[1]);
}
