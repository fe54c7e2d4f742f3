#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core_app.h"
#include "core_service_configuration.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqcore::CCSConfiguration;

// A configuration whose typed access can be inspected, and that records write requests.
class CTestConfiguration : public CCSConfiguration {
 public:
  using CCSConfiguration::ExpandEnvironmentReferences;
  using CCSConfiguration::properties;
  std::vector<std::string> requests;

 protected:
  void trackRequestForKey(const std::string& key, unsigned char mode) override {
    requests.push_back(std::string(1, static_cast<char>(mode)) + key);
    CCSConfiguration::trackRequestForKey(key, mode);
  }
};

// Sets environment variables for one test and restores them afterwards.
class CEnvironment {
 public:
  void set(const char* name, const std::string& value) {
    remember(name);
    ::setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    ::unsetenv(name);
  }
  ~CEnvironment() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second.first)
        ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  void remember(const char* name) {
    const char* value = std::getenv(name);
    m_saved.emplace_back(name, std::make_pair(value != nullptr, value ? std::string(value) : std::string()));
  }
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

class CoreServiceConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tqtest::TempDir() + "/T";
    home = tqtest::TempDir() + "/H";
    for (const std::string& dir : {root, root + "/tmp", root + "/log", root + "/etc", home})
      ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
    env.set("TQ_ORVANTIS_ROOT", root);
    env.set("HOME", home);
  }
  std::string value(CTestConfiguration& c, const std::string& key) { return c.get<std::string>(key, "<none>"); }

  std::string root;
  std::string home;
  CEnvironment env;
};

TEST_F(CoreServiceConfiguration, InstallationFoldersFromTheRoot) {
  CTestConfiguration config;
  EXPECT_FALSE(config.contains("system.root"));
  EXPECT_FALSE(config.load(""));
  EXPECT_EQ("", tqcore::CApp::ConfigurationFileName());
  EXPECT_EQ(root + "/", value(config, "system.root"));
  EXPECT_EQ(root + "/etc", value(config, "system.etc"));
  EXPECT_EQ(root + "/bin", value(config, "system.bin"));
  EXPECT_EQ(root + "/lib", value(config, "system.lib"));
  EXPECT_EQ(root + "/var", value(config, "system.var"));
  EXPECT_EQ(root + "/data", value(config, "system.data"));
  EXPECT_EQ(root + "/lib/plugins", value(config, "system.plugins"));
  EXPECT_EQ(root + "/bin", value(config, "system.exeplugins"));
  EXPECT_EQ(root + "/", value(config, "system.secured"));
  EXPECT_EQ(root + "/tmp", value(config, "system.tmp"));
  EXPECT_EQ(root + "/log", value(config, "system.log"));
  EXPECT_EQ(home + "/orvantis", value(config, "system.common"));
  EXPECT_EQ(home, value(config, "user.path"));
  EXPECT_FALSE(config.isStandardFilesystemLayout());
}

TEST_F(CoreServiceConfiguration, RootGivenWithBackslashesAndTrailingSeparator) {
  std::string windowsStyle = root + "\\";
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  env.set("TQ_ORVANTIS_ROOT", windowsStyle);
  CTestConfiguration config;
  config.load("");
  EXPECT_EQ(root + "/", value(config, "system.root"));
  EXPECT_EQ(root + "/etc", value(config, "system.etc"));
}

TEST_F(CoreServiceConfiguration, MissingTmpAndLogFallBackToPrivateUserFolders) {
  ASSERT_EQ(0, ::rmdir((root + "/tmp").c_str()));
  ASSERT_EQ(0, ::rmdir((root + "/log").c_str()));
  CTestConfiguration config;
  config.load("");
  EXPECT_EQ(home + "/tmp", value(config, "system.tmp"));
  EXPECT_EQ(home + "/log", value(config, "system.log"));
  struct stat st {};
  ASSERT_EQ(0, ::stat((home + "/tmp").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);

  // A home folder where nothing can be made: a private folder of this user, never "/tmp".
  env.set("HOME", "/proc/tq-no-home");
  env.set("XDG_RUNTIME_DIR", tqtest::TempDir());
  CTestConfiguration other;
  other.load("");
  const std::string tmp = value(other, "system.tmp");
  const std::string log = value(other, "system.log");
  EXPECT_NE("/tmp", tmp);
  EXPECT_NE("/log", log);
  for (const std::string& folder : {tmp, log}) {
    ASSERT_EQ(0, ::lstat(folder.c_str(), &st)) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(::geteuid(), st.st_uid);
    EXPECT_EQ(0u, st.st_mode & 077u) << folder;
  }
  EXPECT_EQ(tqtest::TempDir() + "/tqorvantis-" + std::to_string(::geteuid()), tmp);
  EXPECT_EQ(tmp + "/log", log);
  EXPECT_EQ("/proc/tq-no-home", value(other, "system.common"));
}

TEST_F(CoreServiceConfiguration, FileMergedOverDefaultsWithExpansion) {
  const std::string file = root + "/etc/app.cfg";
  tqtest::WriteFile(file,
                    "data.dir:path=${HOME}/x\n"
                    "n:int32=5\n"
                    "mix:string=%HOME%;${HOME}\n"
                    "percent:string=10% to 20%\n"
                    "unset:string=%TQ_CFG_TEST_UNSET%/data\n"
                    "system.bin:string=/opt/elsewhere\n");
  env.unset("TQ_CFG_TEST_UNSET");
  CTestConfiguration config;
  ASSERT_TRUE(config.load(file));
  EXPECT_EQ(file, tqcore::CApp::ConfigurationFileName());
  EXPECT_EQ(home + "/x", value(config, "data.dir"));
  EXPECT_EQ(5, config.get<int32_t>("n", 0));
  EXPECT_EQ(5u, config.properties().typeFor("n").get());
  EXPECT_EQ(home + ";" + home, value(config, "mix"));
  EXPECT_EQ("10% to 20%", value(config, "percent"));
  EXPECT_EQ(root + "/data", value(config, "unset"));
  EXPECT_EQ("/opt/elsewhere", value(config, "system.bin"));
  // Loading again puts the system keys back to their defaults; other keys stay.
  EXPECT_FALSE(config.load(""));
  EXPECT_EQ(root + "/bin", value(config, "system.bin"));
  EXPECT_EQ(home + "/x", value(config, "data.dir"));
}

TEST_F(CoreServiceConfiguration, SystemKeyOfAnotherTypeIsAnUnreadableFile) {
  const std::string file = root + "/etc/bad.cfg";
  tqtest::WriteFile(file, "system.tmp:int32=1\nother:string=new\n");
  CTestConfiguration config;
  EXPECT_NO_REPORT(EXPECT_FALSE(config.load(file)));
  EXPECT_EQ(root + "/tmp", value(config, "system.tmp"));
  EXPECT_EQ(12u, config.properties().typeFor("system.tmp").get());
  EXPECT_FALSE(config.contains("other"));
  EXPECT_FALSE(config.load(root + "/etc/missing.cfg"));
  EXPECT_EQ(root + "/etc", value(config, "system.etc"));
}

TEST_F(CoreServiceConfiguration, SelfReferenceTerminates) {
  env.set("TQ_CFG_SELF", "a%TQ_CFG_SELF%");
  env.set("TQ_CFG_PING", "${TQ_CFG_PONG}");
  env.set("TQ_CFG_PONG", "${TQ_CFG_PING}");
  const std::string self = CTestConfiguration::ExpandEnvironmentReferences("%TQ_CFG_SELF%", "R");
  EXPECT_EQ(0u, self.find("aaaa"));
  const std::string loop = CTestConfiguration::ExpandEnvironmentReferences("${TQ_CFG_PING}", "R");
  EXPECT_NE(std::string::npos, loop.find("${TQ_CFG_P"));
  const std::string file = root + "/etc/self.cfg";
  tqtest::WriteFile(file, "s:string=%TQ_CFG_SELF%\n");
  CTestConfiguration config;
  EXPECT_TRUE(config.load(file));
}

TEST_F(CoreServiceConfiguration, ExpansionRules) {
  env.set("TQ_CFG_A", "alpha");
  env.set("TQ_CFG_B", "beta");
  env.unset("TQ_CFG_NONE");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"%TQ_CFG_A%;%TQ_CFG_B%", "alpha;beta"},
      {"${TQ_CFG_A};${TQ_CFG_B}", "alpha;beta"},
      {"%TQ_CFG_NONE%\\data", "ROOT\\data"},
      {"${TQ_CFG_NONE}", "ROOT"},
      {"10% to 20%", "10% to 20%"},
      {"%not a name%", "%not a name%"},
      {"${1abc}", "${1abc}"},
      {"%%", "%%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, CTestConfiguration::ExpandEnvironmentReferences(c.in, "ROOT")) << c.in;
}

TEST_F(CoreServiceConfiguration, SearchAndLoadVisitsEveryFolder) {
  tqtest::WriteFile(root + "/etc/only.cfg", "found:string=yes\n");
  CTestConfiguration config;
  config.load("");
  EXPECT_FALSE(config.searchAndLoad("", {"system.etc"}));
  EXPECT_FALSE(config.searchAndLoad("only.cfg", {}));
  config.requests.clear();
  EXPECT_TRUE(config.searchAndLoad("only.cfg", {"system.bin", "system.etc"}));
  EXPECT_EQ("yes", value(config, "found"));
  EXPECT_EQ((std::vector<std::string>{"Rsystem.bin", "Rsystem.etc", "Rfound"}), config.requests);
}

TEST_F(CoreServiceConfiguration, TypedAccessAndEnumeration) {
  CTestConfiguration config;
  config.load("");
  config.set<double>("ratio", 0.5);
  EXPECT_EQ(0.5, config.get<double>("ratio", 0.0));
  EXPECT_EQ("Wratio", config.requests.front());
  std::vector<std::string> keys;
  config.enumerateKeys([&](const std::string& key) { keys.push_back(key); });
  EXPECT_EQ(14u, keys.size());
  EXPECT_EQ("ratio", keys.front());
  EXPECT_NO_REPORT(config.enumerateKeys(nullptr));
}

TEST_F(CoreServiceConfiguration, TraceMessages) {
  tqcore::CCSLogger& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  const std::string log = tqtest::TempDir() + "/config.log";
  logger.setDisabled(false);
  logger.setLevel(tqcore::CCSLogger::kLEVEL_NONE);
  tqcore::CCSLogger::SetupDefault(log.c_str(), 4096, 512);
  tqtest::WriteFile(root + "/etc/bad.cfg", "system.tmp:int32=1\n");
  CTestConfiguration config;
  EXPECT_FALSE(config.load(root + "/etc/bad.cfg"));
  EXPECT_FALSE(config.searchAndLoad("none.cfg", {"system.etc"}));
  config.set<int32_t>("width", 3);
  logger.flush();
  const std::string text = tqtest::ReadFile(log);
  for (const std::string& line :
       {std::string("Could not load configuration: Key system.tmp must be of type string"),
        "CFG: system.etc = " + root + "/etc", "[CONFIGURATION]: Loading file " + root + "/etc/none.cfg...",
        std::string("[CONFIGURATION]:  NOT FOUND."), std::string("[CONFIGURATION]:  NOT ALL FILES LOADED."),
        std::string("WRITE REQUEST FOR: width")})
    EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST(CoreServiceConfigurationBuiltIn, RegisteredWithTheTerminal) {
  tqcore::CCoreServiceManager& manager = tqcore::CCoreServiceManager::GetInstance();
  EXPECT_TRUE(manager.exists("tqcore::CCSConfiguration"));
  EXPECT_TRUE(manager.exists("tqcore::CCSTerminal"));
}

}  // namespace
