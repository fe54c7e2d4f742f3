// The plug-in as the engine loader loads it: its file types and operations, and nothing of it
// left after the teardown.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "acc_service_registry_fastlet.h"
#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

std::vector<std::string> Formats() {
  tqcore::CArray<tqcore::CConstText, 256> out;
  const uint64_t n = tqacc::CImage2DLoader::SupportedFormats(out);
  std::vector<std::string> words;
  for (uint64_t i = 0; i < n; ++i) words.emplace_back(out.at(i).cstring());
  return words;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

using TiffPluginFrame = TiffPlugin;

TEST_F(TiffPluginFrame, RegistersTypesAndOperationsAndRemovesThem) {
  auto& operations = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const std::vector<std::string> names = {"CImage2DLoader::tif", "CImage2DLoader::tiff", "CImage2DSaver::tif",
                                          "CImage2DSaver::tiff"};
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_tiff", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::TIF"));
  for (const char* word : {"tif", "tiff", "TIF", "TIFF"}) {
    EXPECT_TRUE(Has(Formats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
  (void)ErrorOf(m_loader->unloadAllEngines());
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const char* word : {"tif", "tiff", "TIF", "TIFF"}) EXPECT_FALSE(Has(Formats(), word)) << word;
  // The registries go with the loader, so it goes only after the checks.
  m_loader.reset();
}

TEST_F(TiffPluginFrame, OnlyTheTwoEntryPointsAreExported) {
  void* handle = dlopen(PluginFile().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  EXPECT_NE(nullptr, dlsym(handle, "tq_acc_plugin_init"));
  EXPECT_NE(nullptr, dlsym(handle, "tq_acc_plugin_teardown"));
  const auto r = tqtest::RunProcess({"/usr/bin/nm", "-D", "--defined-only", PluginFile()});
  if (0 == r.exitCode) {
    for (const std::string& line : tqtest::RegexSplit(r.out, "\n")) {
      std::vector<std::string> g;
      if (!tqtest::RegexMatch(line, R"([0-9a-f]+ ([TtWwDdBbRrVvUuiI]) (\S+))", &g)) continue;
      if (g[1] != "T") continue;
      EXPECT_TRUE(g[2] == "tq_acc_plugin_init" || g[2] == "tq_acc_plugin_teardown" || g[2] == "_init" || g[2] == "_fini")
          << g[2];
    }
  }
  dlclose(handle);
}

}  // namespace
