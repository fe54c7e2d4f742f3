// The hierarchical-data keywords over the in-process fake reader: files loaded under keys,
// listed, explained, published as images, dumped and unloaded with every name they had.
#include <filesystem>
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_script_support.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"

namespace {

using tqacctest::CScriptFixture;
using tqacctest::SScriptRun;

class HDKeywords : public CScriptFixture {
 protected:
  void SetUp() override {
    CScriptFixture::SetUp();
    auto& m = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(m.service<tqacc::CCSHDInspectorFactoryRegistry>().itemAdd(m_inspector).isError());
    ASSERT_FALSE(m.service<tqacc::CCSHDNodeConverterFactoryRegistry>().itemAdd(m_converter).isError());
    const std::string work = tqtest::TempDir() + "/work";
    std::filesystem::create_directory(work);
    m.service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
    for (const std::string& path : {m_path, m_path2}) tqtest::WriteFile(path, "");
  }
  void TearDown() override {
    auto& m = tqcore::CCoreServiceManager::GetInstance();
    std::vector<uint32_t> ids;
    loaders().enumerate([&ids](const uint32_t& id) {
      ids.push_back(id);
      return true;
    });
    for (uint32_t id : ids) (void)loaders().itemRemove(id).isError();
    EXPECT_FALSE(m.service<tqacc::CCSHDInspectorFactoryRegistry>().itemRemove(m_inspector.id()).isError());
    EXPECT_FALSE(m.service<tqacc::CCSHDNodeConverterFactoryRegistry>().itemRemove(m_converter.id()).isError());
    m.service<tqcore::CCSGlobals>().set<std::string>("working_dir", "");
    CScriptFixture::TearDown();
  }
  static tqacc::CCSHDLoaderRegistry& loaders() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSHDLoaderRegistry>();
  }
  // Every (name, id) of the loader registry's name index, as "name=id" sorted.
  static std::vector<std::string> names() {
    std::vector<std::pair<std::string, uint32_t>> list;
    loaders().enumerate(list);
    std::vector<std::string> out;
    for (const auto& [name, id] : list) out.push_back(name + "=" + std::to_string(id));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string load(const std::string& key, const std::string& path) {
    return errorOf("tools.hd.load @output#0:hdloader=" + key + " file:string=" + path);
  }

  tqtest_hd::CFakeInspectorFactory m_inspector;
  tqtest_hd::CFakeConverterFactory m_converter;
  const std::string m_path = tqtest::TempDir() + "/one.fake";
  const std::string m_path2 = tqtest::TempDir() + "/two.fake";
};

TEST_F(HDKeywords, LoadBindsPathAndKeyAndUnloadDropsBoth) {
  SScriptRun r = run("tools.hd.load @output#0:hdloader=K file:string=" + m_path);
  ASSERT_EQ("", r.error) << r.err;
  EXPECT_TRUE(tqtest::RegexSearch(r.out, "\\[BENCHMARK\\]: HD FILE LOADED IN [0-9]+ us\\.\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(std::string(22, ' ') + "SUCCESS: LOADED.\n"));
  EXPECT_NE(std::string::npos, r.out.find(std::string(27, ' ') + "REGISTERED: K.\n"));
  const uint32_t id = loaders().index("K");
  ASSERT_NE(0u, id);
  EXPECT_EQ((std::vector<std::string>{m_path + "=" + std::to_string(id), "K=" + std::to_string(id)}), names());
  char line[32];
  std::snprintf(line, sizeof line, "%08x ", id);
  r = run("tools.hd.list ignored words");
  EXPECT_EQ("", r.error);
  EXPECT_EQ(2u, tqtest::RegexSplit(r.out, "\n").size());
  EXPECT_NE(std::string::npos, r.out.find(std::string(line) + "K\n"));
  EXPECT_NE(std::string::npos, r.out.find(std::string(line) + m_path + "\n"));

  EXPECT_EQ("Loader exists", load("K", m_path2));
  EXPECT_NE("", load("K2", m_path));  // the same path again: the loader's own error
  EXPECT_EQ(0u, loaders().index("K2"));
  // Without an output slot the key is the builder's "Not found".
  ASSERT_EQ("", errorOf("tools.hd.load file:string=" + m_path2));
  EXPECT_NE(0u, loaders().index("Not found"));
  EXPECT_EQ("Already registered with that name", errorOf("tools.hd.load file:string=" + m_path2));

  ASSERT_EQ("", errorOf("tools.hd.unload @input#0:hdloader=K"));
  EXPECT_EQ(0u, loaders().index("K"));
  EXPECT_EQ(0u, loaders().index(m_path));
  EXPECT_EQ("Invalid HDLoader", errorOf("tools.hd.datasets @input#0:hdloader=K"));
  // By the path: the builder's key goes with it.
  ASSERT_EQ("", errorOf("tools.hd.unloadbypath file:string=" + m_path2));
  EXPECT_TRUE(names().empty());
  EXPECT_EQ("HD Loader not registered", errorOf("tools.hd.unloadbypath file:string=" + m_path2));
  // By a key instead of the path: every name goes.
  ASSERT_EQ("", load("K", m_path));
  ASSERT_EQ("", errorOf("tools.hd.unloadbypath file:string=K"));
  EXPECT_TRUE(names().empty());
}

TEST_F(HDKeywords, DatasetsExplainPublishAndDump) {
  ASSERT_EQ("", load("K", m_path));
  tqacc::CHDLoaderRef loader(loaders().index("K"));
  std::vector<std::string> datasets;
  loader.datasets(datasets);
  ASSERT_FALSE(datasets.empty());
  std::string expected;
  for (const std::string& d : datasets)
    expected += std::string(d.size() < 40 ? 40 - d.size() : 0, ' ') + d + " " + loader.dataTypeOf(d) + "\n";
  SScriptRun r = run("tools.hd.datasets @input#0:hdloader=K");
  ASSERT_EQ("", r.error);
  EXPECT_EQ(expected, r.out);

  size_t nodes = 0;
  loader.enumerate([&nodes](const tqacc::CHDLoaderRef::Tuple&) {
    ++nodes;
    return true;
  });
  r = run("tools.hd.explain @input#0:hdloader=K");
  ASSERT_EQ("", r.error);
  const std::vector<std::string> explained = tqtest::RegexSplit(r.out, "\n");
  EXPECT_EQ(nodes, explained.size());
  for (const std::string& l : explained) EXPECT_EQ(" -> ", l.substr(80, 4)) << l;

  const std::string add = "tools.hd.dataset.add @input#0:hdloader=K dataset:string=" + datasets.front();
  r = run(add + " name:string=IMG");
  ASSERT_EQ("", r.error) << r.err;
  EXPECT_EQ("HD-LOADER IMAGE REGISTERED\n", r.out);
  auto& images = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  ASSERT_NE(0u, images.index("IMG"));
  EXPECT_EQ(2u, images.item(images.index("IMG")).info().szWidthInPixel);
  const struct {
    std::string statement;
    const char* error;
  } failures[] = {
      {add + " name:string=IMG", "An image with that name already here"},
      {add, "Index name is empty"},
      {"tools.hd.dataset.add @input#0:hdloader=K name:string=X", "Dataset path is empty"},
      {"tools.hd.dataset.add @input#0:hdloader=NONE", "Invalid HDLoader"},
      {"tools.hd.explain @input#0:image=K", "Invalid HDLoader"},
      {"tools.hd.dataset.remove", "Index name is empty"},
      {"tools.hd.dataset.remove name:string=NOPE", "An image with that name not found"},
      {"tools.hd.writer", "Empty hd writer command"},
      {"tools.hd.map @input#0:hdloader=NONE", "Invalid HDLoader"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.statement);
    EXPECT_EQ(f.error, errorOf(f.statement));
  }
  r = run("tools.hd.dataset.remove name:string=IMG");
  ASSERT_EQ("", r.error);
  EXPECT_EQ("HD-LOADER IMAGE REMOVED\n", r.out);
  EXPECT_EQ(0u, images.index("IMG"));

  EXPECT_EQ("", errorOf("tools.hd.map @input#0:hdloader=K"));
  EXPECT_NE("", errorOf("tools.hd.map @input#0:hdloader=K file:string=/no/such/map"));

  ASSERT_EQ("", errorOf("tools.hd.datasets.dump @input#0:hdloader=K"));
  std::vector<std::string> dumped;
  for (const auto& entry : std::filesystem::directory_iterator(tqtest::TempDir())) {
    const std::string name = entry.path().filename().string();
    if (tqtest::RegexMatch(name, "^[0-9a-f]{8}-dumped-dataset-[0-9]{8}\\.tgx$")) dumped.push_back(name.substr(9));
  }
  std::sort(dumped.begin(), dumped.end());
  std::vector<std::string> counters;
  for (size_t n = 0; n < datasets.size(); ++n) {
    char text[64];
    std::snprintf(text, sizeof text, "dumped-dataset-%08zu.tgx", n);
    counters.push_back(text);
  }
  EXPECT_EQ(counters, dumped);
}

}  // namespace
