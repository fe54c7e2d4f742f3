// The plug-in as the engine loader loads it: its file types, operations and hierarchical-data
// factories, and nothing of them left after the teardown.
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "io_envi_support.h"

namespace {

using namespace tqioenvitest;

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

using EnviPluginFrame = EnviPlugin;

TEST_F(EnviPluginFrame, RegistersTypesOperationsAndFactoriesAndRemovesThem) {
  auto& operations = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const std::vector<std::string> names = {"CImage2DLoader::bsq", "CImage2DLoader::bip", "CImage2DLoader::bil",
                                          "CImage2DSaver::bsq",  "CImage2DSaver::bip",  "CImage2DSaver::bil"};
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_envi", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::BSQ"));
  EXPECT_FALSE(operations.contains("CImage2DLoader::hdr"));
  const char* const words[] = {"bsq", "bip", "bil", "BSQ", "BIP", "BIL"};
  for (const char* word : words) {
    EXPECT_TRUE(Has(Formats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const bool hd = manager.exists(tqacc::CCSHDInspectorFactoryRegistry::Type()) &&
                  manager.exists(tqacc::CCSHDNodeConverterFactoryRegistry::Type());
  // Factories of the registries whose format is "ENVI".
  auto enviFactories = [&manager]() {
    uint64_t n = 0;
    auto& inspectors = manager.service<tqacc::CCSHDInspectorFactoryRegistry>();
    inspectors.enumerate([&](const uint32_t& id) {
      n += inspectors.item(id)->name() == "ENVI";
      return true;
    });
    auto& converters = manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>();
    converters.enumerate([&](const uint32_t& id) {
      n += converters.item(id)->name() == "ENVI";
      return true;
    });
    return n;
  };
  if (hd) {
    EXPECT_EQ(2u, enviFactories());
  }
  // The registries live with the engine loader: the factories are looked for before it goes.
  (void)ErrorOf(m_loader->unloadAllEngines());
  if (hd) {
    EXPECT_EQ(0u, enviFactories());
  }
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const char* word : words) EXPECT_FALSE(Has(Formats(), word)) << word;
  // The registries go with the loader, so it goes only after the checks.
  m_loader.reset();
}

// Without an engine loader the hierarchical-data registries do not exist: the image loader's
// and saver's operations are registered all the same.
TEST(EnviPluginAlone, InitWithoutHierarchicalDataRegistries) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (manager.exists(tqacc::CCSHDInspectorFactoryRegistry::Type())) GTEST_SKIP() << "registries present";
  // The operation registry alone, as a process without an engine loader may hold it.
  tqacc::CCSFastletRegistry own;
  const bool registered = !manager.exists(tqacc::CCSFastletRegistry::Type());
  if (registered) {
    ASSERT_EQ("", ErrorOf(manager.registerService(own)));
  }
  void* handle = dlopen(PluginFile().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  auto init = reinterpret_cast<void (*)()>(dlsym(handle, "tq_acc_plugin_init"));
  auto teardown = reinterpret_cast<void (*)()>(dlsym(handle, "tq_acc_plugin_teardown"));
  ASSERT_NE(nullptr, init);
  ASSERT_NE(nullptr, teardown);
  auto& operations = manager.service<tqacc::CCSFastletRegistry>();
  init();
  EXPECT_TRUE(operations.contains("CImage2DLoader::bil"));
  EXPECT_TRUE(operations.contains("CImage2DSaver::bip"));
  EXPECT_TRUE(Has(Formats(), "BSQ"));
  teardown();
  EXPECT_FALSE(operations.contains("CImage2DLoader::bil"));
  EXPECT_FALSE(operations.contains("CImage2DSaver::bip"));
  EXPECT_FALSE(Has(Formats(), "BSQ"));
  dlclose(handle);
  if (registered) {
    EXPECT_EQ("", ErrorOf(manager.unregisterService(own.type())));
  }
}

TEST_F(EnviPluginFrame, OnlyTheTwoEntryPointsAreExported) {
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
