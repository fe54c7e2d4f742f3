#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "core_service_generic_loader.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

namespace {

namespace fs = std::filesystem;
using tqcore::CCSGenericLoader;

const std::string kFixtures = std::string(TQ_TEST_LIB_DIR) + "/testing/loader_fixtures";
const CCSGenericLoader::DSO kDSO{"tq_acc_plugin_init", "tq_acc_plugin_teardown"};
const std::vector<std::string> kPrefixes{"tq_orvantis_en"};

template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return "<no error>";
  return result.error().messageOnly();
}

// A folder of the test with copies of the fixture modules under the given names
// (name -> fixture "a", "b" or "bad"), and the file the fixtures record their entries in.
class LoaderFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = tqtest::TempDir() + "/entries.txt";
    ASSERT_EQ(0, ::setenv("TQ_LOADER_FIXTURE_LOG", m_log.c_str(), 1));
    m_folder = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_folder);
  }
  void TearDown() override { ::unsetenv("TQ_LOADER_FIXTURE_LOG"); }

  void place(const std::string& name, const std::string& fixture) {
    fs::copy_file(kFixtures + "/tq_orvantis_en_" + fixture + ".so", m_folder + "/" + name,
                  fs::copy_options::overwrite_existing);
  }
  std::string entries() const { return fs::exists(m_log) ? tqtest::ReadFile(m_log) : std::string(); }
  std::string path(const std::string& name) const { return m_folder + "/" + name; }
  std::vector<std::string> loaded(const CCSGenericLoader& loader) const {
    std::vector<std::pair<std::string, CCSGenericLoader::DSO>> modules;
    loader.enumerate(modules);
    std::vector<std::string> paths;
    for (const auto& m : modules) paths.push_back(m.first);
    return paths;
  }

  std::string m_log;
  std::string m_folder;
};

// The acceptance folder: a then b are loaded, bad is reported, the backup, the text file,
// a link, a folder and a name with the prefix not at its start are ignored.
TEST_F(LoaderFolder, ScanLoadsInNameOrderAndReportsInvalidModules) {
  place("tq_orvantis_en_b.so", "b");
  place("tq_orvantis_en_a.so", "a");
  place("tq_orvantis_en_bad.so", "bad");
  place("tq_orvantis_en_c.so.bak", "a");
  place("x_tq_orvantis_en_d.so", "a");
  tqtest::WriteFile(path("readme.txt"), "not a plug-in");
  fs::create_directory(path("tq_orvantis_en_dir.so"));
  fs::create_symlink(path("tq_orvantis_en_a.so"), path("tq_orvantis_en_link.so"));

  CCSGenericLoader loader;
  EXPECT_STREQ("tqcore::CCSGenericLoader", loader.type());
  EXPECT_STREQ("tqcore::CCSGenericLoader", CCSGenericLoader::Type());
  {
    tqtest::CCapturingConsole console;
    auto scanned = loader.scanPath(m_folder, kPrefixes, kDSO, {}, {});
    ASSERT_FALSE(scanned.isError()) << scanned.error().message();
    EXPECT_TRUE(scanned.get());
    const std::string prefix = "[GENERIC-LOADER]: " + path("tq_orvantis_en_bad.so") + " is not a valid engine: L=";
    EXPECT_EQ(0u, console.errText.rfind(prefix, 0)) << console.errText;
    EXPECT_NE(std::string::npos, console.errText.find("Could not find symbol \"tq_acc_plugin_teardown\""))
        << console.errText;
    EXPECT_EQ(1u, std::count(console.errText.begin(), console.errText.end(), '\n')) << console.errText;
  }
  EXPECT_EQ("init a\ninit b\n", entries());
  EXPECT_EQ((std::vector<std::string>{path("tq_orvantis_en_a.so"), path("tq_orvantis_en_b.so")}), loaded(loader));
  EXPECT_TRUE(loader.isLoaded(path("tq_orvantis_en_a.so")));
  EXPECT_FALSE(loader.isLoaded(path("tq_orvantis_en_bad.so")));

  // A second scan loads nothing new; the invalid module is tried and reported again.
  {
    tqtest::CCapturingConsole console;
    EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, {}, {}).get());
    EXPECT_NE(std::string::npos, console.errText.find("tq_orvantis_en_bad.so is not a valid engine"));
    EXPECT_EQ(std::string::npos, console.errText.find("tq_orvantis_en_a.so"));
  }
  EXPECT_EQ("init a\ninit b\n", entries());

  // Unloading runs the teardown entry once; the module can then be loaded again.
  EXPECT_TRUE(loader.unloadModule(path("tq_orvantis_en_a.so")).get());
  EXPECT_EQ("init a\ninit b\nteardown a\n", entries());
  EXPECT_FALSE(loader.isLoaded(path("tq_orvantis_en_a.so")));
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadModule(path("tq_orvantis_en_a.so"))));
  EXPECT_EQ("init a\ninit b\nteardown a\n", entries());
  {
    tqtest::CCapturingConsole console;
    EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, {}, {}).get());
  }
  EXPECT_EQ("init a\ninit b\nteardown a\ninit a\n", entries());
}

TEST_F(LoaderFolder, MissingFolderFailsAndEmptyPrefixListCollectsNothing) {
  CCSGenericLoader loader;
  auto missing = loader.scanPath(m_folder + "/nowhere", kPrefixes, kDSO, {}, {});
  ASSERT_TRUE(missing.isError());
  EXPECT_NE(std::string::npos, std::string(missing.error().messageOnly()).find("nowhere"));

  place("tq_orvantis_en_a.so", "a");
  EXPECT_TRUE(loader.scanPath(m_folder, {}, kDSO, {}, {}).get());
  EXPECT_TRUE(loaded(loader).empty());
  EXPECT_EQ("", entries());

  // An empty prefix takes every plug-in file; a name matching two prefixes is tried once (an
  // invalid one is reported once).
  place("other.so", "b");
  place("tq_orvantis_en_bad.so", "bad");
  {
    tqtest::CCapturingConsole console;
    EXPECT_TRUE(loader.scanPath(m_folder, {"", "tq_orvantis_en"}, kDSO, {}, {}).get());
    const std::string report = path("tq_orvantis_en_bad.so") + " is not a valid engine";
    const size_t first = console.errText.find(report);
    EXPECT_NE(std::string::npos, first) << console.errText;
    EXPECT_EQ(std::string::npos, console.errText.find(report, first + 1)) << console.errText;
  }
  EXPECT_EQ((std::vector<std::string>{path("other.so"), path("tq_orvantis_en_a.so")}), loaded(loader));
  EXPECT_EQ("init b\ninit a\n", entries());
}

TEST_F(LoaderFolder, IncludeAndExcludeSets) {
  place("tq_orvantis_en_a.so", "a");
  place("tq_orvantis_en_b.so", "b");
  const struct {
    std::set<std::string> include;
    std::set<std::string> exclude;
    std::string entries;
  } cases[] = {
      {{}, {}, "init a\ninit b\n"},
      {{"tq_orvantis_en_b.so"}, {}, "init b\n"},
      {{}, {"tq_orvantis_en_b.so"}, "init a\n"},
      // A name in both sets is excluded.
      {{"tq_orvantis_en_a.so"}, {"tq_orvantis_en_a.so"}, ""},
      {{"tq_orvantis_en_a.so", "tq_orvantis_en_b.so"}, {"tq_orvantis_en_a.so"}, "init b\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(m_log);
    CCSGenericLoader loader;
    EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, c.include, c.exclude).get());
    EXPECT_EQ(c.entries, entries());
    std::vector<std::pair<std::string, CCSGenericLoader::DSO>> modules;
    loader.enumerate(modules);
    for (const auto& m : modules) EXPECT_TRUE(loader.unloadModule(m.first).get());
  }
}

// Name order is byte order, whatever order the listing gives: an upper-case letter at the
// first difference comes first.
TEST_F(LoaderFolder, ByteOrderOfNames) {
  for (const char* name : {"tq_orvantis_en_b.so", "tq_orvantis_en_B.so", "tq_orvantis_en_a.so", "tq_orvantis_en_Z.so"})
    place(name, "a");
  CCSGenericLoader loader;
  EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, {}, {}).get());
  EXPECT_EQ((std::vector<std::string>{path("tq_orvantis_en_B.so"), path("tq_orvantis_en_Z.so"),
                                      path("tq_orvantis_en_a.so"), path("tq_orvantis_en_b.so")}),
            loaded(loader));
}

// Backslashes and doubled separators in the folder text; a relative folder gives absolute
// module paths.
TEST_F(LoaderFolder, FolderTextsAreNormalisedAndMadeAbsolute) {
  place("tq_orvantis_en_a.so", "a");
  std::string backslashed = m_folder;
  for (char& c : backslashed)
    if ('/' == c) c = '\\';
  std::string doubled;
  for (char c : backslashed) doubled += ('\\' == c) ? std::string("\\\\") : std::string(1, c);
  // A folder text ending in a separator keeps it: the module path then has two before the name.
  const std::pair<std::string, std::string> cases[] = {{backslashed, path("tq_orvantis_en_a.so")},
                                                       {doubled, path("tq_orvantis_en_a.so")},
                                                       {m_folder + "\\", m_folder + "//tq_orvantis_en_a.so"},
                                                       {m_folder + "//", m_folder + "//tq_orvantis_en_a.so"}};
  for (const auto& [folder, module] : cases) {
    CCSGenericLoader loader;
    EXPECT_TRUE(loader.scanPath(folder, kPrefixes, kDSO, {}, {}).get()) << folder;
    EXPECT_EQ(std::vector<std::string>{module}, loaded(loader)) << folder;
    EXPECT_EQ("<no error>", ErrorOf(loader.unloadModule(module)));
  }

  const std::string cwd = fs::current_path().string();
  ASSERT_EQ(0, ::chdir(tqtest::TempDir().c_str()));
  CCSGenericLoader loader;
  const bool scanned = loader.scanPath("plugins", kPrefixes, kDSO, {}, {}).get();
  const std::vector<std::string> paths = loaded(loader);
  ASSERT_EQ(0, ::chdir(cwd.c_str()));
  EXPECT_TRUE(scanned);
  ASSERT_EQ(1u, paths.size());
  EXPECT_EQ(fs::canonical(path("tq_orvantis_en_a.so")), fs::canonical(paths[0]));
  EXPECT_EQ('/', paths[0][0]);
}

TEST_F(LoaderFolder, ValidateLoadAndUnloadStates) {
  place("tq_orvantis_en_a.so", "a");
  place("tq_orvantis_en_bad.so", "bad");
  const std::string a = path("tq_orvantis_en_a.so");
  const std::string bad = path("tq_orvantis_en_bad.so");
  CCSGenericLoader loader;

  EXPECT_EQ(a + " not validated", ErrorOf(loader.loadModule(a, kDSO)));
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadModule(a)));

  // A module without its teardown entry fails validation and is closed again; init never ran.
  EXPECT_EQ("Could not find symbol \"tq_acc_plugin_teardown\"", ErrorOf(loader.isValidModule(bad, kDSO)));
  EXPECT_EQ(bad + " not validated", ErrorOf(loader.loadModule(bad, kDSO)));
  EXPECT_NE("<no error>", ErrorOf(loader.isValidModule(path("missing.so"), kDSO)));

  EXPECT_TRUE(loader.isValidModule(a, kDSO).get());
  EXPECT_EQ(a + " already validated", ErrorOf(loader.isValidModule(a, kDSO)));
  EXPECT_EQ("Not loaded", ErrorOf(loader.unloadModule(a)));
  EXPECT_FALSE(loader.isLoaded(a));
  EXPECT_TRUE(loader.loadModule(a, kDSO).get());
  EXPECT_TRUE(loader.isLoaded(a));
  EXPECT_EQ(a + " already loaded", ErrorOf(loader.loadModule(a, kDSO)));
  // A loaded path is never validated a second time.
  EXPECT_EQ(a + " already loaded", ErrorOf(loader.isValidModule(a, kDSO)));
  EXPECT_TRUE(loader.unloadModule(a).get());
  EXPECT_EQ("init a\nteardown a\n", entries());

  // A load with entry names the module lacks rolls the validation back.
  const CCSGenericLoader::DSO other{"tq_acc_plugin_init", "tq_other_teardown"};
  EXPECT_TRUE(loader.isValidModule(a, kDSO).get());
  EXPECT_EQ("Could not find symbol \"tq_other_teardown\"", ErrorOf(loader.loadModule(a, other)));
  EXPECT_EQ(a + " not validated", ErrorOf(loader.loadModule(a, kDSO)));
  EXPECT_EQ("init a\nteardown a\n", entries());
}

TEST_F(LoaderFolder, EnumerateAppendsAndDestructionRunsNoTeardown) {
  place("tq_orvantis_en_a.so", "a");
  {
    CCSGenericLoader loader;
    EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, {}, {}).get());
    std::vector<std::pair<std::string, CCSGenericLoader::DSO>> modules{{"kept", {"x", "y"}}};
    loader.enumerate(modules);
    ASSERT_EQ(2u, modules.size());
    EXPECT_EQ("kept", modules[0].first);
    EXPECT_EQ(path("tq_orvantis_en_a.so"), modules[1].first);
    EXPECT_EQ("tq_acc_plugin_init", modules[1].second.strInitSymbol);
    EXPECT_EQ("tq_acc_plugin_teardown", modules[1].second.strTeardownSymbol);
  }
  EXPECT_EQ("init a\n", entries());
}

// The loader's log lines, each at its level.
TEST_F(LoaderFolder, LogLines) {
  place("tq_orvantis_en_a.so", "a");
  place("tq_orvantis_en_b.so", "b");
  place("tq_orvantis_en_bad.so", "bad");
  place("tq_orvantis_en_c.so", "a");
  const std::string logPath = tqtest::TempDir() + "/loader.log";
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  logger.setDisabled(false);
  logger.setLevel(tqcore::CCSLogger::kLEVEL_NONE);
  tqcore::CCSLogger::SetupDefault(logPath.c_str(), 4096, 1024);
  {
    tqtest::CCapturingConsole console;
    CCSGenericLoader loader;
    EXPECT_TRUE(loader.scanPath(m_folder, kPrefixes, kDSO, {"tq_orvantis_en_a.so", "tq_orvantis_en_bad.so"},
                                {"tq_orvantis_en_b.so"})
                    .get());
    EXPECT_TRUE(loader.unloadModule(path("tq_orvantis_en_a.so")).get());
  }
  logger.flush();
  // Entries are a header line and the text indented by two blanks.
  std::istringstream in(tqtest::ReadFile(logPath));
  std::map<std::string, std::string> levelOf;
  std::string header, text;
  while (std::getline(in, header) && std::getline(in, text)) {
    const auto close = header.find(']', header.find(']') + 1);
    const auto open = header.rfind(' ', close);
    if (text.size() > 2 && close != std::string::npos) levelOf[text.substr(2)] = header.substr(open + 1, close - open - 1);
  }
  const std::string a = path("tq_orvantis_en_a.so");
  const std::pair<std::string, std::string> expected[] = {
      {"[GENERIC-LOADER]: tq_orvantis_en_b.so excluded.", "NONE"},
      {"[GENERIC-LOADER]: tq_orvantis_en_c.so not included.", "NONE"},
      {"Loading module " + a + "...", "NONE"},
      {"Module " + a + " loaded.", "NONE"},
      {path("tq_orvantis_en_bad.so") + " is not a valid engine: Could not find symbol \"tq_acc_plugin_teardown\"",
       "ERROR"},
      {"Unloading module " + a + "...", "NONE"},
      {"Module " + a + " unloaded.", "NONE"},
  };
  for (const auto& [line, level] : expected) {
    ASSERT_TRUE(levelOf.count(line)) << line << "\n" << tqtest::ReadFile(logPath);
    EXPECT_EQ(level, levelOf[line]) << line;
  }
}

}  // namespace
