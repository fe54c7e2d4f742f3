// The plug-in as the engine loader loads it: its 14 file types, seven loader and seven saver
// operations, its hierarchical-data factories, and nothing of it left after the teardown.
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "io_j2k_support.h"

namespace {

using namespace tqioj2ktest;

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

// The format of the inspector the registry makes for a path ("" when none accepts it).
std::string InspectorFormatFor(const std::string& path) {
  auto& inspectors = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSHDInspectorFactoryRegistry>();
  auto exp = inspectors.createFor(path.c_str(), nullptr, tqcore::CProperties());
  if (exp.isError()) {
    (void)exp.error();
    return std::string();
  }
  if (nullptr == exp.get()) return std::string();
  const std::string format = exp.get()->type();
  inspectors.destroy(exp.get());
  return format;
}

using J2kPluginFrame = J2kPlugin;

TEST_F(J2kPluginFrame, RegistersTypesAndOperationsAndRemovesThem) {
  auto& operations = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  std::vector<std::string> names;
  for (const char* word : {"jp2", "j2k", "jpeg2000", "jpf", "jpx", "jpm", "mj2"}) {
    names.push_back(std::string("CImage2DLoader::") + word);
    names.push_back(std::string("CImage2DSaver::") + word);
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_j2k", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::JP2"));
  EXPECT_FALSE(operations.contains("CImage2DSaver::J2K"));
  EXPECT_EQ(tqioj2k::FileTypes(), (std::vector<std::string>{"jp2", "j2k", "jpeg2000", "jpf", "jpx", "jpm", "mj2", "JP2",
                                                              "J2K", "JPEG2000", "JPF", "JPX", "JPM", "MJ2"}));
  for (const std::string& word : tqioj2k::FileTypes()) {
    EXPECT_TRUE(Has(Formats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word.c_str())) << word;
  }
  EXPECT_EQ("J2K", InspectorFormatFor(Path("a.jp2")));
  EXPECT_EQ("J2K", InspectorFormatFor(Path("a.JPEG2000")));
  EXPECT_EQ("", InspectorFormatFor(Path("a.Jp2")));
  (void)ErrorOf(m_loader->unloadAllEngines());
  // The registries outlive the plug-ins until the loader goes.
  EXPECT_EQ("", InspectorFormatFor(Path("a.jp2")));
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const std::string& word : tqioj2k::FileTypes()) EXPECT_FALSE(Has(Formats(), word)) << word;
  // The registries go with the loader, so it goes only after the checks.
  m_loader.reset();
}

TEST_F(J2kPluginFrame, OnlyTheTwoEntryPointsAreExported) {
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

TEST(J2kExtension, CodecByExtension) {
  struct SCase {
    const char* path;
    bool hasExtension;
    bool known;
    OPJ_CODEC_FORMAT format;
  };
  const std::vector<SCase> cases = {
      {"a.jp2", true, true, OPJ_CODEC_JP2},          {"a.JP2", true, true, OPJ_CODEC_JP2},
      {"a.j2k", true, true, OPJ_CODEC_J2K},          {"a.J2K", true, true, OPJ_CODEC_J2K},
      {"a.jpeg2000", true, true, OPJ_CODEC_J2K},     {"a.JPEG2000", true, true, OPJ_CODEC_J2K},
      {"a.jpp", true, true, OPJ_CODEC_JPP},          {"a.JPT", true, true, OPJ_CODEC_JPT},
      {"a.jpx", true, true, OPJ_CODEC_JPX},          {"x.tar.j2k", true, true, OPJ_CODEC_J2K},
      {"a.Jp2", true, false, OPJ_CODEC_UNKNOWN},     {"a.jpf", true, false, OPJ_CODEC_UNKNOWN},
      {"a.jpm", true, false, OPJ_CODEC_UNKNOWN},     {"a.mj2", true, false, OPJ_CODEC_UNKNOWN},
      {"dir.jp2/file", true, false, OPJ_CODEC_UNKNOWN}, {"plain", false, false, OPJ_CODEC_UNKNOWN},
  };
  for (const SCase& c : cases) {
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    bool hasExtension = false;
    EXPECT_EQ(c.known, tqioj2k::CodecFormatFor(c.path, format, &hasExtension)) << c.path;
    EXPECT_EQ(c.hasExtension, hasExtension) << c.path;
    if (c.known) {
      EXPECT_EQ(c.format, format) << c.path;
    }
  }
}

}  // namespace
