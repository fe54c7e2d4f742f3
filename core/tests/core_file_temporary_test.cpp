#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core_file_temporary.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_temporary_file_remover.h"
#include "support/core_paths.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_file_temporary_test");

namespace {

using tqcore::CTemporaryFile;

void RemoveScheduled() {
  tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTemporaryFileRemover>().remove();
}

TEST(TemporaryFile, EmptyNameIsNotScheduledNorDeleted) {
  CTemporaryFile empty;
  EXPECT_EQ("", empty.filename());
  { CTemporaryFile named("", CTemporaryFile::kREMOVE_ON_DESTRUCTION); EXPECT_EQ("", named.filename()); }
  auto made = empty.createExclusive();
  ASSERT_TRUE(made.isError());
  EXPECT_STREQ("No file name", made.error().messageOnly());
}

TEST(TemporaryFile, RemoveModes) {
  const std::string now = tqtest::TempDir() + "/now.bin", later = tqtest::TempDir() + "/later.bin";
  tqtest::WriteFile(now, "x");
  tqtest::WriteFile(later, "x");
  {
    CTemporaryFile a(now, CTemporaryFile::kREMOVE_ON_DESTRUCTION);
    CTemporaryFile b(later, CTemporaryFile::kREMOVE_AT_EXIT);
    EXPECT_EQ(now, a.filename());
  }
  EXPECT_FALSE(tqtest::PathExists(now));
  EXPECT_TRUE(tqtest::PathExists(later));
  RemoveScheduled();
  EXPECT_FALSE(tqtest::PathExists(later));
}

TEST(TemporaryFile, CopiesShareTheNameMovesHandItOver) {
  const std::string path = tqtest::TempDir() + "/shared.bin";
  tqtest::WriteFile(path, "x");
  CTemporaryFile original(path, CTemporaryFile::kREMOVE_AT_EXIT);
  CTemporaryFile copy(original);
  EXPECT_EQ(path, copy.filename());
  CTemporaryFile moved(std::move(copy));
  EXPECT_EQ(path, moved.filename());
  EXPECT_REPORT_COND((void)copy.filename(), "Implementation is NULL", "nullptr == m_pImpl");
  CTemporaryFile assigned;
  assigned = original;
  EXPECT_EQ(path, assigned.filename());
  {
    // Mode 0 copies each delete the file; the second deletion fails quietly.
    CTemporaryFile owner(path, CTemporaryFile::kREMOVE_ON_DESTRUCTION);
    CTemporaryFile second(owner);
    // A move assignment releases the target's state without deleting its file.
    const std::string keep = tqtest::TempDir() + "/keep.bin";
    tqtest::WriteFile(keep, "x");
    CTemporaryFile target(keep, CTemporaryFile::kREMOVE_ON_DESTRUCTION);
    target = CTemporaryFile();
    EXPECT_TRUE(tqtest::PathExists(keep));
  }
  EXPECT_FALSE(tqtest::PathExists(path));
  RemoveScheduled();
}

TEST(TemporaryFile, AutomaticNameUsesTheWorkingFolder) {
  const std::string work = tqtest::TempDir();
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  globals.set<std::string>("working_dir", work);
  CTemporaryFile a(CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, ".tgx", CTemporaryFile::kREMOVE_ON_DESTRUCTION);
  CTemporaryFile b(CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, ".tgx", CTemporaryFile::kREMOVE_ON_DESTRUCTION);
  EXPECT_TRUE(tqtest::RegexMatch(a.filename(), work + "/data-[0-9a-f]{16}-[0-9a-f]{16}\\.tgx")) << a.filename();
  EXPECT_NE(a.filename(), b.filename());
  globals.set<std::string>("working_dir", ".");
}

TEST(TemporaryFile, AutomaticNameFallsBackToTheConfiguredFolder) {
  auto r = tqtest::RunProcess({tqtest::BinPath("tq_core_exchange_probe"), "temp-name", "/var/tq-tmp", ".tgx"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_TRUE(tqtest::RegexMatch(r.out, "/var/tq-tmp/data-[0-9a-f]{16}-[0-9a-f]{16}\\.tgx\n")) << r.out;
}

TEST(TemporaryFile, CreateExclusiveRefusesWhatIsThere) {
  const std::string dir = tqtest::TempDir();
  CTemporaryFile fresh(dir + "/fresh.bin", CTemporaryFile::kREMOVE_ON_DESTRUCTION);
  auto fd = fresh.createExclusive();
  ASSERT_FALSE(fd.isError()) << fd.error().message();
  ::close(fd.get());
  struct stat st {};
  ASSERT_EQ(0, ::stat(fresh.filename().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  auto again = fresh.createExclusive();
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Can't create temporary file", again.error().messageOnly());

  // A link planted under the name is not followed: its target is never created.
  ASSERT_EQ(0, ::symlink((dir + "/target.bin").c_str(), (dir + "/planted.bin").c_str()));
  CTemporaryFile planted(dir + "/planted.bin", CTemporaryFile::kREMOVE_AT_EXIT);
  auto refused = planted.createExclusive();
  ASSERT_TRUE(refused.isError());
  (void)refused.error();
  EXPECT_FALSE(tqtest::PathExists(dir + "/target.bin"));
  RemoveScheduled();
  EXPECT_TRUE(tqtest::PathExists(dir + "/planted.bin"));  // a link is never deleted
}

TEST(TemporaryFile, RemoverDeletesSideFilesAndOnlyRegularFiles) {
  const std::string dir = tqtest::TempDir();
  for (const char* name : {"/x.tgx", "/x.tgx.info", "/y.TGX", "/y.TGX.info", "/real.bin"})
    tqtest::WriteFile(dir + name, "x");
  tqtest::MakeFolders(dir + "/folder");
  ASSERT_EQ(0, ::symlink((dir + "/real.bin").c_str(), (dir + "/link.bin").c_str()));
  tqcore::CCSTemporaryFileRemover remover;
  for (const char* name : {"/x.tgx", "/y.TGX", "/x.tgx", "/folder", "/link.bin", "/missing"}) remover.schedule(dir + name);
  remover.schedule("");
  remover.remove();
  EXPECT_FALSE(tqtest::PathExists(dir + "/x.tgx"));
  EXPECT_FALSE(tqtest::PathExists(dir + "/x.tgx.info"));
  EXPECT_FALSE(tqtest::PathExists(dir + "/y.TGX"));
  EXPECT_TRUE(tqtest::PathExists(dir + "/y.TGX.info"));
  EXPECT_TRUE(tqtest::PathExists(dir + "/folder"));
  EXPECT_TRUE(tqtest::PathExists(dir + "/link.bin"));
  EXPECT_TRUE(tqtest::PathExists(dir + "/real.bin"));
  // The list is empty afterwards: a file made again under a removed name stays.
  tqtest::WriteFile(dir + "/x.tgx", "x");
  remover.remove();
  EXPECT_TRUE(tqtest::PathExists(dir + "/x.tgx"));
}

}  // namespace
