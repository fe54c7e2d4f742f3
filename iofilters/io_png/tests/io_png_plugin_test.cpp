// The plug-in as the engine loader loads it: its file types and operations, and nothing of it
// left after the teardown.
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io_png_support.h"

namespace {

using namespace tqiopngtest;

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

using PngPluginFrame = PngPlugin;

TEST_F(PngPluginFrame, RegistersTypesAndOperationsAndRemovesThem) {
  auto& operations = Operations();
  const std::vector<std::string> names = {"CImage2DLoader::png", "CImage2DSaver::png"};
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_png", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::PNG"));
  EXPECT_FALSE(operations.contains("CImage2DSaver::PNG"));
  for (const char* word : {"png", "PNG"}) {
    EXPECT_TRUE(Has(Formats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
  (void)ErrorOf(m_loader->unloadAllEngines());
  m_loader.reset();
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const char* word : {"png", "PNG"}) {
    EXPECT_FALSE(Has(Formats(), word)) << word;
    EXPECT_FALSE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
}

TEST_F(PngPluginFrame, OnlyTheTwoEntryPointsAreExported) {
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
