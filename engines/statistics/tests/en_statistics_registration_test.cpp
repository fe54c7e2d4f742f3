// The plug-in's contract with the engine loader: two exported entry points, the analyzer
// "STATS" and the operation STATISTICS::IMG2DCOMPARE after init, both gone after teardown,
// and quiet handling of a second init, a foreign teardown and a second teardown.
#include <dlfcn.h>

#include <fstream>
#include <set>
#include <sstream>

#include "acc_hd_fixture.h"
#include "core_type_name.h"
#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using StatsRegistration = CStatisticsEngine;

TEST_F(StatsRegistration, ExportsOnlyTheTwoEntryPoints) {
  if (!std::ifstream("/usr/bin/nm").good()) GTEST_SKIP() << "nm missing";
  const tqtest::SProcessResult nm = tqtest::RunProcess({"/usr/bin/nm", "-D", "--defined-only", kPlugin});
  ASSERT_EQ(0, nm.exitCode) << nm.err;
  std::set<std::string> names;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.rfind(' ');
    if (std::string::npos != space) names.insert(line.substr(space + 1));
  }
  EXPECT_EQ((std::set<std::string>{"tq_acc_plugin_init", "tq_acc_plugin_teardown"}), names) << nm.out;
}

TEST_F(StatsRegistration, InitRegistersTheAnalyzerAndTheOperation) {
  const tqacc::CImage2DAnalyzer* stats = Analyzers().itemByName("STATS");
  ASSERT_NE(nullptr, stats);
  EXPECT_TRUE(Analyzers().contains(stats->id()));
  for (int type = 0; type <= 21; ++type) {
    EXPECT_EQ(type <= 16, static_cast<bool>(stats->handlerForImageType(static_cast<tqacc::PixelType>(type)))) << type;
  }
  EXPECT_TRUE(static_cast<bool>(stats->startUpHandler()));
  EXPECT_TRUE(static_cast<bool>(stats->threadHook()));
  ASSERT_TRUE(Fastlets().contains(kCompare));
  EXPECT_EQ("en_statistics", Fastlets().moduleForFastlet(kCompare));
  EXPECT_EQ(tqcore::GetTypeNameHelper<CompareFn>::GetTypeName(), Fastlets().typeForFastlet(kCompare));
}

TEST_F(StatsRegistration, TeardownRemovesBoth) {
  tqtest_hd::CLogCapture log;
  ASSERT_EQ("", ErrorOf(m_loader->unloadEngine(enginePath())));
  EXPECT_EQ(nullptr, Analyzers().itemByName("STATS"));
  EXPECT_FALSE(Fastlets().contains(kCompare));
  EXPECT_TRUE(log.stop().empty());
}

// A second copy of the plug-in in the same process: its own statics, the same registries.
class CSecondCopy {
 public:
  explicit CSecondCopy(const std::string& path) {
    fs::copy_file(kPlugin, path);
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, m_handle) << ::dlerror();
  }
  ~CSecondCopy() {
    if (nullptr != m_handle) ::dlclose(m_handle);
  }
  void call(const char* entry) {
    auto* fn = reinterpret_cast<void (*)()>(::dlsym(m_handle, entry));
    ASSERT_NE(nullptr, fn) << entry;
    fn();
  }

 private:
  void* m_handle = nullptr;
};

TEST_F(StatsRegistration, SecondInitForeignTeardownAndSecondTeardown) {
  const std::string statsID = Analyzers().itemByName("STATS")->id();
  CSecondCopy copy(tqtest::TempDir() + "/tq_orvantis_en_statistics_copy.so");
  {
    // "STATS" is registered already: the copy logs why and adds nothing, with no report.
    tqtest_hd::CLogCapture log;
    EXPECT_NO_REPORT(copy.call("tq_acc_plugin_init"));
    const std::vector<std::string>& lines = log.stop();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Could not register Analyzer: ")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("Analyzer with that name already registred")) << lines[0];
    EXPECT_TRUE(tqtest::Reports().empty());
  }
  EXPECT_EQ(statsID, Analyzers().itemByName("STATS")->id());
  EXPECT_TRUE(Fastlets().contains(kCompare));
  {
    // The copy never registered the analyzer, so it leaves it alone; the operation goes by
    // its name alone. A second teardown finds nothing and says nothing.
    tqtest_hd::CLogCapture log;
    copy.call("tq_acc_plugin_teardown");
    EXPECT_TRUE(Analyzers().contains(statsID));
    EXPECT_FALSE(Fastlets().contains(kCompare));
    copy.call("tq_acc_plugin_teardown");
    EXPECT_TRUE(log.stop().empty());
  }
}

TEST_F(StatsRegistration, InitLeavesAForeignOperationAlone) {
  ASSERT_EQ("", ErrorOf(m_loader->unloadEngine(enginePath())));
  const CompareFn foreign = [](const tqacc::CImage2D&, const tqacc::CImage2D&, const tqcore::CProperties&) {
    return tqcore::CExpected<bool>(false);
  };
  ASSERT_EQ("", ErrorOf(Fastlets().fastletAdd(kCompare, foreign, "someone_else")));
  ASSERT_EQ("", ErrorOf(m_loader->isValidEngine(enginePath())));
  ASSERT_EQ("", ErrorOf(m_loader->loadEngine(enginePath())));
  EXPECT_NE(nullptr, Analyzers().itemByName("STATS"));
  EXPECT_EQ("someone_else", Fastlets().moduleForFastlet(kCompare));
}

}  // namespace
