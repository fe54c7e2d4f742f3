// The engine loader: the services it registers, the scan of a plug-in tree through
// "system.plugins", unload callbacks and unloading.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_scripting_engine.h"
#include "core_service_configuration.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

namespace fs = std::filesystem;
using tqacc::CCSEngineLoader;
using tqacctest::ErrorOf;

const std::string kFixtures = std::string(TQ_TEST_LIB_DIR) + "/testing/acc_engine_fixtures";

// The services a loader registers.
const char* const kServices[] = {
    "tqacc::CCSImage2DAnalyzerRegistry", "tqacc::CCSImage2DHandlerRegistry", "tqacc::CCSImage2DRegistry",
    "tqacc::CCSImage3DRegistry", "tqacc::CCSCoreBufferRegistry", "tqacc::CCSPropertiesRegistry", "tqacc::CCSFastletRegistry",
    "tqacc::CCSHDLoaderRegistry",
    "tqacc::CCSHDInspectorFactoryRegistry", "tqacc::CCSHDNodeConverterFactoryRegistry",
    "tqacc::CCSHDWriterFactoryRegistry", "tqacc::CCSScriptingEngine", "tqacc::CCSAlgorithmController",
    "tqacc::CCSCoordConvRegistry", "tqacc::CCSCoordConvFactoryRegistry", "tqacc::CCSImage2DCache",
    "tqacc::CCSInferenceManager"};

bool Registered(const char* type) { return tqcore::CCoreServiceManager::GetInstance().exists(type); }

TEST(AccEngineLoader, RegistersEveryServiceButTheGenericLoader) {
  for (const char* type : kServices) ASSERT_FALSE(Registered(type)) << type;
  {
    CCSEngineLoader loader;
    EXPECT_STREQ("tqacc::CCSEngineLoader", loader.type());
    EXPECT_STREQ("tqacc::CCSEngineLoader", CCSEngineLoader::Type());
    for (const char* type : kServices) EXPECT_TRUE(Registered(type)) << type;
    EXPECT_FALSE(Registered("tqcore::CCSGenericLoader"));
    // The host registers the loader itself.
    EXPECT_FALSE(Registered(CCSEngineLoader::Type()));
    {
      // A second loader registers nothing of its own, so it unregisters nothing either.
      CCSEngineLoader second;
    }
    for (const char* type : kServices) EXPECT_TRUE(Registered(type)) << type;
    auto& engine = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
    EXPECT_STREQ("tqacc::CCSScriptingEngine", engine.type());
  }
  for (const char* type : kServices) EXPECT_FALSE(Registered(type)) << type;
}

// A plug-in tree of the test: <root>/engines and <root>/iofilters (no "services" folder),
// "system.plugins" pointing at it, and the file the fixtures record their entries in.
class EngineTree : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = tqtest::TempDir() + "/entries.txt";
    ASSERT_EQ(0, ::setenv("TQ_ACC_PLUGIN_LOG", m_log.c_str(), 1));
    m_root = tqtest::TempDir() + "/plugins";
    place("engines/tq_orvantis_en_b.so", "en_b");
    place("engines/tq_orvantis_en_a.so", "en_a");
    place("engines/tq_orvantis_en_bad.so", "en_bad");
    place("engines/tq_orvantis_en_c.so.bak", "en_c");
    tqtest::WriteFile(m_root + "/engines/readme.txt", "not a plug-in");
    place("iofilters/tq_orvantis_io_c.so", "io_c");
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", m_root);
  }
  void TearDown() override {
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>(
        "system.plugins", m_previousRoot);
    ::unsetenv("TQ_ACC_PLUGIN_LOG");
  }

  void place(const std::string& name, const std::string& fixture) {
    fs::create_directories(fs::path(m_root + "/" + name).parent_path());
    fs::copy_file(kFixtures + "/tq_orvantis_" + fixture + ".so", m_root + "/" + name,
                  fs::copy_options::overwrite_existing);
  }
  std::string entries() const { return fs::exists(m_log) ? tqtest::ReadFile(m_log) : std::string(); }
  std::string engine(const std::string& name) const { return m_root + "/engines/" + name; }
  static std::vector<std::string> loaded(const CCSEngineLoader& loader) {
    CCSEngineLoader::ModuleList modules;
    loader.enumerate(modules);
    std::vector<std::string> paths;
    for (const auto& module : modules) paths.push_back(module.first);
    return paths;
  }

  std::string m_log;
  std::string m_root;
  std::string m_previousRoot;
};

TEST_F(EngineTree, DefaultScanLoadsEnginesThenIoFilters) {
  CCSEngineLoader loader;
  tqacctest::CConsoleCapture console;
  loader.scanSystemDefaultPaths({}, {});
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\n", entries());
  EXPECT_NE(std::string::npos, console.errText.find("[GENERIC-LOADER]: " + engine("tq_orvantis_en_bad.so") +
                                                    " is not a valid engine: "))
      << console.errText;
  const std::vector<std::string> expected = {engine("tq_orvantis_en_a.so"), engine("tq_orvantis_en_b.so"),
                                             m_root + "/iofilters/tq_orvantis_io_c.so"};
  EXPECT_EQ(expected, loaded(loader));

  // Already loaded modules are skipped without a word; only the invalid one is reported again.
  console.errText.clear();
  loader.scanSystemDefaultPaths({}, {});
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\n", entries());
  EXPECT_EQ(expected, loaded(loader));
  EXPECT_EQ(std::string::npos, console.errText.find("tq_orvantis_en_a.so")) << console.errText;
}

TEST_F(EngineTree, ExcludeAndIncludeSetsNameFiles) {
  const std::string logPath = tqtest::TempDir() + "/loader.log";
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  logger.setDisabled(false);
  logger.setLevel(tqcore::CCSLogger::kLEVEL_NONE);
  tqcore::CCSLogger::SetupDefault(logPath.c_str(), 4096, 1024);
  {
    CCSEngineLoader loader;
    tqacctest::CConsoleCapture console;
    loader.scanSystemDefaultPaths({}, {"tq_orvantis_en_a.so", "tq_orvantis_en_b"});
    EXPECT_EQ("init en_b\ninit io_c\n", entries());
    EXPECT_TRUE(loader.scanPath(m_root + "/engines", {"tq_orvantis_en_a.so"}, {}).get());
    EXPECT_EQ("init en_b\ninit io_c\ninit en_a\n", entries());
  }
  logger.flush();
  const std::string log = tqtest::ReadFile(logPath);
  EXPECT_NE(std::string::npos, log.find("[GENERIC-LOADER]: tq_orvantis_en_a.so excluded.")) << log;
  EXPECT_NE(std::string::npos, log.find("[GENERIC-LOADER]: tq_orvantis_en_bad.so not included.")) << log;
}

TEST_F(EngineTree, UnloadRunsTheCallbackBeforeTheTeardown) {
  CCSEngineLoader loader;
  tqacctest::CConsoleCapture console;
  loader.scanSystemDefaultPaths({}, {});
  // The first init of en_a in this process registers its callback; a later one is refused.
  EXPECT_TRUE(console.errText.find("[ENGINE-LOADER]: For en_a, registred the specified unload-callback.\n") !=
                  std::string::npos ||
              console.errText.find("[ENGINE-LOADER]: An unload-callback already found for en_a.\n") !=
                  std::string::npos)
      << console.errText;
  EXPECT_TRUE(loader.unloadEngine(engine("tq_orvantis_en_a.so")).get());
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\ncallback en_a\nteardown en_a\n", entries());
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadEngine(engine("tq_orvantis_en_a.so"))));
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\ncallback en_a\nteardown en_a\n", entries());
  // A path written with "\" finds the same callback; the module itself is known only by "/".
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadEngine("C:\\x\\tq_orvantis_en_b.so")));
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\ncallback en_a\nteardown en_a\ncallback en_b\n", entries());
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadEngine("")));
}

TEST_F(EngineTree, UnloadAllTearsDownEveryModuleInPathOrder) {
  CCSEngineLoader loader;
  tqacctest::CConsoleCapture console;
  loader.scanSystemDefaultPaths({}, {});
  auto& engine = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
  const char script[] = "first 1 2\nsecond\n";
  ASSERT_EQ(2u, engine.load(script, sizeof(script)).get());
  EXPECT_TRUE(loader.unloadAllEngines().get());
  EXPECT_EQ(0u, engine.count());
  EXPECT_EQ("init en_a\ninit en_b\ninit io_c\ncallback en_a\nteardown en_a\ncallback en_b\nteardown en_b\n"
            "callback io_c\nteardown io_c\n",
            entries());
  EXPECT_TRUE(loaded(loader).empty());
  EXPECT_TRUE(loader.unloadAllEngines().get());
}

TEST_F(EngineTree, ValidationAndLoadingStates) {
  CCSEngineLoader loader;
  tqacctest::CConsoleCapture console;
  const std::string a = engine("tq_orvantis_en_a.so");
  const std::string bad = engine("tq_orvantis_en_bad.so");
  EXPECT_EQ(a + " not validated", ErrorOf(loader.loadEngine(a)));
  EXPECT_TRUE(loader.isValidEngine(a).get());
  EXPECT_EQ(a + " already validated", ErrorOf(loader.isValidEngine(a)));
  EXPECT_EQ("", entries());
  EXPECT_TRUE(loader.loadEngine(a).get());
  EXPECT_EQ("init en_a\n", entries());
  EXPECT_EQ(a + " already loaded", ErrorOf(loader.loadEngine(a)));
  // Without a teardown entry a library is no plug-in: its init never runs.
  EXPECT_NE("", ErrorOf(loader.isValidEngine(bad)));
  EXPECT_EQ(bad + " not validated", ErrorOf(loader.loadEngine(bad)));
  EXPECT_EQ("init en_a\n", entries());
  EXPECT_TRUE(loader.unloadEngine(a).get());
}

TEST(AccEngineLoaderCallbacks, ASecondCallbackForANameIsRefused) {
  int first = 0, second = 0;
  tqacctest::CConsoleCapture console;
  CCSEngineLoader::RegisterUnloadCallback("en_twice", [&first] { ++first; });
  CCSEngineLoader::RegisterUnloadCallback("en_twice", [&second] { ++second; });
  EXPECT_EQ("[ENGINE-LOADER]: For en_twice, registred the specified unload-callback.\n"
            "[ENGINE-LOADER]: An unload-callback already found for en_twice.\n",
            console.errText);
  CCSEngineLoader loader;
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadEngine("/no/such/tq_orvantis_en_twice.so")));
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadEngine("/no/such/tq_orvantis_en_twice.so")));
  EXPECT_EQ(1, first);
  EXPECT_EQ(0, second);
}

TEST(AccEngineLoaderFolders, AMissingFolderIsAnError) {
  CCSEngineLoader loader;
  EXPECT_NE("", ErrorOf(loader.scanPath(tqtest::TempDir() + "/absent", {}, {})));
}

}  // namespace
