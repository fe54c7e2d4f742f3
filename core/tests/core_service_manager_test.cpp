#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core_service_os.h"
#include "core_service_logger.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_service_temporary_file_remover.h"
#include "support/core_service_probe.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_manager_test");

namespace {

using tqcore::CCoreServiceManager;

// The first request for the manager comes from the test binary's main thread, before any test.
const bool gManagerFirst = (CCoreServiceManager::GetInstance(), true);

class CNamedService : public tqcore::CCoreService {
 public:
  explicit CNamedService(const char* name) : m_name(name) {}
  const char* type() const override { return m_name; }

 private:
  const char* m_name;
};

TEST(CoreServiceManager, BuiltInServicesAreRegistered) {
  auto& manager = CCoreServiceManager::GetInstance();
  for (const char* name : {"tqcore::CCSLogger", "tqcore::CCSMainThreadTaskScheduler", "tqcore::CCSOperatingSystem"})
    EXPECT_TRUE(manager.exists(name)) << name;
  EXPECT_STREQ("tqcore::CCSLogger", manager.service<tqcore::CCSLogger>().type());
  EXPECT_EQ(&manager, &CCoreServiceManager::GetInstance());
}

// The eleven services every process has from its first use of the core.
TEST(CoreServiceManager, ElevenBuiltInServicesExist) {
  auto& manager = CCoreServiceManager::GetInstance();
  const char* const names[] = {"tqcore::CCSGlobals", "tqcore::CCSOperatingSystem", "tqcore::CCSSerDesProperties",
                               "tqcore::CCSLogger", "tqcore::CCSCoreLink", "tqcore::CCSCoreLinkManager",
                               "tqcore::CCSTerminal", "tqcore::CCSConfiguration", "tqcore::CCSTemporaryFileRemover",
                               "tqcore::CCSMainThreadTaskScheduler", "tqcore::CCSLanguageInterop"};
  for (const char* name : names) EXPECT_TRUE(manager.exists(name)) << name;
  EXPECT_STREQ(names[8], manager.service<tqcore::CCSTemporaryFileRemover>().type());
  EXPECT_STREQ(names[3], manager.service<tqcore::CCSLogger>().type());
  // The exchange store belongs to the executables, not to the core.
  EXPECT_FALSE(manager.exists("tqcore::CCSExchangeStore"));
  tqcore::CCSTemporaryFileRemover impostor;
  auto dup = manager.registerService(impostor);
  ASSERT_TRUE(dup.isError());
  (void)dup.error();
  EXPECT_NE(&impostor, &manager.service<tqcore::CCSTemporaryFileRemover>());
}

TEST(CoreServiceManager, DuplicateAndUnknownNames) {
  auto& manager = CCoreServiceManager::GetInstance();
  tqtest::CProbeService first, second;
  EXPECT_FALSE(manager.registerService(first).isError());
  auto dup = manager.registerService(second);
  ASSERT_TRUE(dup.isError());
  EXPECT_STREQ("A service of type \"tqtest::CProbeService\" already registered", dup.error().messageOnly());
  EXPECT_EQ(&first, &manager.service<tqtest::CProbeService>());

  EXPECT_FALSE(manager.unregisterService("tqtest::CProbeService").isError());
  auto again = manager.unregisterService("tqtest::CProbeService");
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("A service of type \"tqtest::CProbeService\" not found", again.error().messageOnly());
  EXPECT_FALSE(manager.exists("tqtest::CProbeService"));
  EXPECT_REPORT_COND(manager.service<tqtest::CProbeService>(), "No such service: tqtest::CProbeService",
                     "nullptr == pService");
}

TEST(CoreServiceManager, DuplicateMessageIsCutAt63Characters) {
  CNamedService impostor("tqcore::CCSMainThreadTaskScheduler");
  auto dup = CCoreServiceManager::GetInstance().registerService(impostor);
  ASSERT_TRUE(dup.isError());
  const std::string full = "A service of type \"tqcore::CCSMainThreadTaskScheduler\" already registered";
  EXPECT_EQ(full.substr(0, 63), dup.error().messageOnly());
  // The built-in service stays registered.
  EXPECT_NE(static_cast<tqcore::CCoreService*>(&impostor),
            static_cast<tqcore::CCoreService*>(
                &CCoreServiceManager::GetInstance().service<tqcore::CCSMainThreadTaskScheduler>()));
}

TEST(CoreServiceManager, EnumerateSeesEveryServiceOnce) {
  auto& manager = CCoreServiceManager::GetInstance();
  manager.enumerateServices(nullptr);
  tqtest::CProbeService probe;
  ASSERT_FALSE(manager.registerService(probe).isError());
  std::vector<std::string> seen;
  manager.enumerateServices([&](tqcore::CCoreService& s) { seen.push_back(s.type()); });
  EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "tqtest::CProbeService"));
  EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "tqcore::CCSLogger"));
  EXPECT_FALSE(manager.unregisterService("tqtest::CProbeService").isError());
}

TEST(CoreServiceManager, DestroyingATemporaryLeavesTheRegistration) {
  auto& manager = CCoreServiceManager::GetInstance();
  tqtest::CProbeService registered;
  ASSERT_FALSE(manager.registerService(registered).isError());
  { tqtest::CProbeService temporary; }
  EXPECT_EQ(&registered, &manager.service<tqtest::CProbeService>());
  EXPECT_FALSE(manager.unregisterService("tqtest::CProbeService").isError());

  // A registration under the base name is dropped with its object.
  {
    tqcore::CCoreService nil;
    ASSERT_FALSE(manager.registerService(nil).isError());
    EXPECT_TRUE(manager.exists("NIL-SERVICE"));
  }
  EXPECT_FALSE(manager.exists("NIL-SERVICE"));
}

TEST(CoreServiceManager, MainThreadIsTheFirstCaller) {
  EXPECT_TRUE(tqcore::IsThisThreadTheMainThread());
  EXPECT_EQ(std::this_thread::get_id(), CCoreServiceManager::GetMainThreadID());
  EXPECT_EQ(tqcore::CCSOperatingSystem::GetCurrentThreadIdAsNumber(), CCoreServiceManager::GetMainThreadIDAsNumber());
  bool onWorker = true;
  std::thread([&] { onWorker = tqcore::IsThisThreadTheMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

TEST(CoreServiceManager, OneRegistryAcrossASeparatelyBuiltLibrary) {
  auto& manager = CCoreServiceManager::GetInstance();
  tqtest::CProbeService probe;
  ASSERT_FALSE(manager.registerService(probe).isError());
  const std::string path = std::string(TQ_TEST_LIB_DIR) + "/test/tq_core_service_probe_module.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  auto find = reinterpret_cast<void* (*)()>(dlsym(handle, "tq_probe_find_service"));
  auto managerOf = reinterpret_cast<void* (*)()>(dlsym(handle, "tq_probe_manager"));
  ASSERT_NE(nullptr, find);
  ASSERT_NE(nullptr, managerOf);
  EXPECT_EQ(static_cast<void*>(&probe), find());
  EXPECT_EQ(static_cast<void*>(&manager), managerOf());
  EXPECT_FALSE(manager.unregisterService("tqtest::CProbeService").isError());
  dlclose(handle);
}

TEST(CoreServiceManager, ProgramUsingTheServicesExitsCleanlyEveryTime) {
  const std::string log = tqtest::TempDir() + "/probe.log";
  // A sanitized child runs ten times slower; the sanitizer finds a race in fewer runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kRuns = 15;
#else
  constexpr int kRuns = 100;
#endif
  for (int run = 0; run < kRuns; ++run) {
    auto result = tqtest::RunProcess({tqtest::BinPath("tq_core_services_probe"), "exit", log});
    ASSERT_EQ(0, result.exitCode) << "run " << run << ": " << result.err;
  }
  const std::string text = tqtest::ReadFile(log);
  EXPECT_NE(std::string::npos, text.find("worker 3 entry 19"));
  EXPECT_NE(std::string::npos, text.find("LOGGER: QUEUESIZE=512 MSGSIZE=200"));
}

}  // namespace
