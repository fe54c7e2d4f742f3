#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_service_serdes_properties.h"
#include "core_service_temporary_file_remover.h"
#include "support/core_paths.h"
#include "tq_test.h"

extern char** environ;

TQ_TRACE_MODULE("core_service_temporary_file_remover_test");

namespace {

using tqcore::CCSExchangeStore;
using tqcore::CCSTemporaryFileRemover;
using tqcore::CProperties;

// The id of a process that has ended (a child started and reaped here).
pid_t EndedProcessId() {
  pid_t pid = 0;
  char arg0[] = "true";
  char* argv[] = {arg0, nullptr};
  if (::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A store over a fresh working folder, registered as the process's store for the test.
class TemporaryFileRemover : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tqtest::TempDir() + "/work";
    tqtest::MakeFolders(work);
    manager().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
    store = std::make_unique<CCSExchangeStore>();
    ASSERT_FALSE(manager().registerService(*store).isError());
    records = work + "/_EXST_/remover";
  }
  void TearDown() override {
    EXPECT_FALSE(manager().unregisterService(CCSExchangeStore::Type()).isError());
    manager().service<tqcore::CCSGlobals>().set<std::string>("working_dir", ".");
  }
  static tqcore::CCoreServiceManager& manager() { return tqcore::CCoreServiceManager::GetInstance(); }
  std::string file(const std::string& name) {
    const std::string path = work + "/" + name;
    tqtest::WriteFile(path, "x");
    return path;
  }
  // Writes a record as the ended process pid would have left it.
  void plantRecord(pid_t pid, const std::vector<std::string>& paths) {
    auto rh = store->regionCreate("remover");
    ASSERT_FALSE(rh.isError());
    auto dh = store->dataCreate(rh.get(), std::to_string(pid));
    ASSERT_FALSE(dh.isError());
    CProperties set;
    for (const auto& p : paths) ASSERT_FALSE(tqcore::PSet<std::string>(set, p, "").isError());
    ASSERT_FALSE(store->propertiesWrite(dh.get(), set).isError());
  }
  std::string work, records;
  std::unique_ptr<CCSExchangeStore> store;
};

TEST_F(TemporaryFileRemover, ScheduleRecordsEveryPathInTheStore) {
  CCSTemporaryFileRemover remover;
  const std::string a = file("a.bin"), b = file("b.bin");
  remover.schedule(a);
  remover.schedule(b);
  remover.schedule(a);
  const std::string record = records + "/" + std::to_string(::getpid());
  ASSERT_TRUE(tqtest::PathExists(record));
  CProperties set;
  ASSERT_FALSE(manager().service<tqcore::CCSSerDesProperties>().load(record.c_str(), set).isError());
  std::vector<std::pair<std::string, uint32_t>> keys;
  set.keys(keys);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(a, keys[0].first);
  EXPECT_EQ(b, keys[1].first);
  EXPECT_EQ("", tqcore::PGet<std::string>(set, a, "?"));
  remover.remove();
  EXPECT_FALSE(tqtest::PathExists(a));
  EXPECT_FALSE(tqtest::PathExists(b));
  // The process's own record stays while it runs.
  EXPECT_TRUE(tqtest::PathExists(record));
}

TEST_F(TemporaryFileRemover, RefusedWritesStillLeaveTheFileToRemove) {
  CCSTemporaryFileRemover remover;
  remover.setWriteRetries(3, std::chrono::milliseconds(1));
  // A folder where the record file belongs makes every write fail.
  tqtest::MakeFolders(records + "/" + std::to_string(::getpid()) + "/blocker");
  const std::string a = file("a.bin");
  remover.schedule(a);
  EXPECT_TRUE(tqtest::PathExists(a));
  remover.remove();
  EXPECT_FALSE(tqtest::PathExists(a));
}

TEST_F(TemporaryFileRemover, EndedProcessRecordsAreTakenWithinTheTemporaryFolders) {
  const pid_t ended = EndedProcessId();
  ASSERT_GT(ended, 0);
  const std::string outside = tqtest::TempDir() + "/outside.bin";
  tqtest::WriteFile(outside, "x");
  const std::string inside = file("inside.tgx"), info = file("inside.tgx.info");
  ASSERT_EQ(0, ::symlink(outside.c_str(), (work + "/link.bin").c_str()));
  plantRecord(ended, {inside, outside, work + "/link.bin", work + "/sub/../../outside.bin"});

  // A record of a running process is never taken (this process's parent is one).
  const std::string runningFile = file("running.bin");
  plantRecord(::getppid(), {runningFile});

  CCSTemporaryFileRemover remover;
  remover.remove();
  EXPECT_FALSE(tqtest::PathExists(inside));
  EXPECT_FALSE(tqtest::PathExists(info));
  EXPECT_TRUE(tqtest::PathExists(outside));
  EXPECT_TRUE(tqtest::PathExists(work + "/link.bin"));
  EXPECT_TRUE(tqtest::PathExists(runningFile));
  // Files were left, so the ended process's record stays.
  EXPECT_TRUE(tqtest::PathExists(records + "/" + std::to_string(ended)));

  // A record whose files are all gone is deleted.
  const pid_t another = EndedProcessId();
  const std::string last = file("last.bin");
  plantRecord(another, {last, work + "/never-made.bin"});
  remover.remove();
  EXPECT_FALSE(tqtest::PathExists(last));
  EXPECT_FALSE(tqtest::PathExists(records + "/" + std::to_string(another)));
}

TEST_F(TemporaryFileRemover, AnotherProcessRemovesTheFilesOfAnEndedOne) {
  const std::string probe = tqtest::BinPath("tq_core_exchange_probe");
  const std::string fromA = file("from-a.bin");
  auto a = tqtest::RunProcess({probe, "temp-schedule", work, fromA});
  ASSERT_EQ(0, a.exitCode) << a.err;
  // This process plays the one still running: its file must survive the other's removal.
  const std::string fromC = file("from-c.bin");
  manager().service<CCSTemporaryFileRemover>().schedule(fromC);

  auto b = tqtest::RunProcess({probe, "temp-remove", work});
  ASSERT_EQ(0, b.exitCode) << b.err;
  EXPECT_FALSE(tqtest::PathExists(fromA));
  EXPECT_TRUE(tqtest::PathExists(fromC));
  EXPECT_TRUE(tqtest::PathExists(records + "/" + std::to_string(::getpid())));
  manager().service<CCSTemporaryFileRemover>().remove();
  EXPECT_FALSE(tqtest::PathExists(fromC));
}

TEST(TemporaryFileRemoverAlone, WorksWithoutAStore) {
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().exists(CCSExchangeStore::Type()));
  const std::string path = tqtest::TempDir() + "/alone.bin";
  tqtest::WriteFile(path, "x");
  CCSTemporaryFileRemover remover;
  EXPECT_NO_REPORT(remover.schedule(path));
  EXPECT_NO_REPORT(remover.remove());
  EXPECT_FALSE(tqtest::PathExists(path));
}

}  // namespace
