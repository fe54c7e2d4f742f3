#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_crc.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "tq_test.h"

namespace {

using tqcore::CCSOperatingSystem;
using tqcore::CExpected;
using tqcore::CHeapBuffer;

CCSOperatingSystem& OS() { return tqcore::CCoreServiceManager::GetInstance().service<CCSOperatingSystem>(); }

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The message of a result that must be an error.
template <typename T>
std::string ErrorOf(CExpected<T> result) {
  EXPECT_TRUE(result.isError());
  if (!result.isError()) return std::string();
  return result.error().messageOnly();
}

void Touch(const std::string& path, const std::string& content = "x") { tqtest::WriteFile(path, content); }

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  CHeapBuffer handle;
  EXPECT_FALSE(OS().directoryOpen(handle, folder.c_str()).isError());
  CCSOperatingSystem::DirectoryItem item{};
  for (;;) {
    CExpected<bool> next = OS().directoryNextItem(handle, item);
    if (next.isError()) {
      ADD_FAILURE() << next.error().message();
      break;
    }
    if (!next.get()) break;
    EXPECT_NE(item.bIsFile, item.bIsDirectory);
    names.insert(item.cName);
  }
  EXPECT_FALSE(OS().directoryClose(handle).isError());
  return names;
}

TEST(CoreServiceOS, DirectoryListingEqualsLsAll) {
  const std::string dir = tqtest::TempDir() + "/list";
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((dir + "/sub").c_str(), 0755));
  for (const char* name : {"a.tif", ".hidden", "with space", "b.tiff"}) Touch(dir + "/" + name);
  ASSERT_EQ(0, ::symlink("/nonexistent", (dir + "/dangling").c_str()));
  const tqtest::SProcessResult ls = tqtest::RunProcess({"/bin/ls", "-a1", dir});
  ASSERT_EQ(0, ls.exitCode);
  const std::vector<std::string> expected = Lines(ls.out);
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()), Listing(dir));
}

TEST(CoreServiceOS, EmptyFolderGivesDotsThenFalseAndStaysFalse) {
  CHeapBuffer handle;
  ASSERT_FALSE(OS().directoryOpen(handle, tqtest::TempDir().c_str()).isError());
  CCSOperatingSystem::DirectoryItem item{};
  std::set<std::string> names;
  for (int i = 0; i < 2; ++i) {
    CExpected<bool> next = OS().directoryNextItem(handle, item);
    ASSERT_TRUE(next.get());
    EXPECT_TRUE(item.bIsDirectory);
    names.insert(item.cName);
  }
  EXPECT_EQ((std::set<std::string>{".", ".."}), names);
  EXPECT_FALSE(OS().directoryNextItem(handle, item).get());
  EXPECT_FALSE(OS().directoryNextItem(handle, item).get());
  EXPECT_TRUE(OS().directoryClose(handle).get());
  EXPECT_EQ("Directory not correctly opened", ErrorOf(OS().directoryClose(handle)));
}

TEST(CoreServiceOS, DirectoryHandleErrors) {
  const std::string file = tqtest::TempDir() + "/plain";
  Touch(file);
  CHeapBuffer handle;
  const std::string opened = ErrorOf(OS().directoryOpen(handle, file.c_str()));
  EXPECT_EQ(0u, opened.find(file + ": ")) << opened;
  EXPECT_NE(std::string::npos, opened.find("On " + file + ", not a directory")) << opened;
  EXPECT_FALSE(handle.isNIL());
  EXPECT_EQ("Not NIL handle " + file, ErrorOf(OS().directoryOpen(handle, file.c_str())));
  EXPECT_EQ("NULL required parameter", ErrorOf(OS().directoryOpen(handle, nullptr)));

  CHeapBuffer nil;
  CCSOperatingSystem::DirectoryItem item{};
  EXPECT_EQ("NIL handle", ErrorOf(OS().directoryNextItem(nil, item)));
  EXPECT_EQ("NIL handle", ErrorOf(OS().directoryClose(nil)));
  CHeapBuffer foreign = CHeapBuffer::FromData("not a record, just bytes of some length", 40, 0,
                                              tqcore::CCoreTrace::Empty(), __LINE__);
  EXPECT_EQ("Not a TqOrvantis directory structure", ErrorOf(OS().directoryNextItem(foreign, item)));
  EXPECT_EQ("Not a TqOrvantis directory structure", ErrorOf(OS().directoryClose(foreign)));
}

TEST(CoreServiceOS, ExistenceTests) {
  const std::string dir = tqtest::TempDir();
  const std::string file = dir + "/f";
  Touch(file);
  EXPECT_TRUE(OS().fileExists(dir.c_str()).get());
  EXPECT_TRUE(OS().fileExists(file.c_str()).get());
  EXPECT_TRUE(OS().directoryExists(dir.c_str()).get());
  EXPECT_EQ("On " + file + ", not a directory", ErrorOf(OS().directoryExists(file.c_str())));
  EXPECT_EQ("On " + dir + "/no, invalid attributes", ErrorOf(OS().directoryExists((dir + "/no").c_str())));
  EXPECT_EQ("On " + dir + "/no, invalid file", ErrorOf(OS().fileExists((dir + "/no").c_str())));
  EXPECT_EQ("NULL required parameter", ErrorOf(OS().fileExists(nullptr)));
  // Callers may write the separator the other way round.
  std::string backslashed = file;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  EXPECT_TRUE(OS().fileExists(backslashed.c_str()).get());
}

TEST(CoreServiceOS, CreateAndRemove) {
  const std::string dir = tqtest::TempDir() + "/made";
  EXPECT_TRUE(OS().createDirectory(dir.c_str()).get());
  EXPECT_EQ("Can't create directory", ErrorOf(OS().createDirectory(dir.c_str())));
  EXPECT_EQ("Can't create directory", ErrorOf(OS().createDirectory((dir + "/a/b").c_str())));
  Touch(dir + "/f");
  EXPECT_EQ("Could not remove directory", ErrorOf(OS().removeEmptyDirectory(dir.c_str())));
  EXPECT_TRUE(OS().removeFile((dir + "/f").c_str()).get());
  EXPECT_EQ("Could not remove file", ErrorOf(OS().removeFile((dir + "/f").c_str())));
  EXPECT_TRUE(OS().removeEmptyDirectory(dir.c_str()).get());
  EXPECT_TRUE(CCSOperatingSystem::RemoveFile((dir + "/f").c_str()).get());
  EXPECT_TRUE(CCSOperatingSystem::RemoveDir(dir.c_str()).get());
}

TEST(CoreServiceOS, RemoveDirRemovesTreeButNeverFollowsLinks) {
  const std::string root = tqtest::TempDir();
  const std::string outside = root + "/outside";
  ASSERT_EQ(0, ::mkdir(outside.c_str(), 0755));
  Touch(outside + "/keep");
  const std::string tree = root + "/tree";
  ASSERT_EQ(0, ::mkdir(tree.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((tree + "/a").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((tree + "/a/b").c_str(), 0755));
  Touch(tree + "/a/b/deep");
  Touch(tree + "/top");
  ASSERT_EQ(0, ::symlink(outside.c_str(), (tree + "/a/link").c_str()));
  ASSERT_EQ(0, ::symlink((outside + "/keep").c_str(), (tree + "/filelink").c_str()));
  EXPECT_TRUE(OS().removeDir(tree.c_str()).get());
  struct stat st {};
  EXPECT_NE(0, ::lstat(tree.c_str(), &st));
  EXPECT_EQ("x", tqtest::ReadFile(outside + "/keep"));

  // A link given as the folder itself is not followed either.
  ASSERT_EQ(0, ::symlink(outside.c_str(), (root + "/alias").c_str()));
  EXPECT_EQ("Invalid handle", ErrorOf(OS().removeDir((root + "/alias").c_str())));
  EXPECT_EQ("x", tqtest::ReadFile(outside + "/keep"));
}

TEST(CoreServiceOS, ListByFileTypeAndFilesMatching) {
  const std::string dir = tqtest::TempDir() + "/types";
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
  for (const char* name : {"a.tif", "a.tiff", "b.png", "Graph_1.bin", "xGraph_1.bin.old"}) Touch(dir + "/" + name);
  std::vector<std::string> out{"kept"};
  ASSERT_TRUE(OS().listDirContentByFileType(dir.c_str(), ".tif", out).get());
  std::sort(out.begin() + 1, out.end());
  EXPECT_EQ((std::vector<std::string>{"kept", dir + "/a.tif", dir + "/a.tiff"}), out);
  out.clear();
  ASSERT_TRUE(OS().listDirContentByFileType(dir.c_str(), "", out).get());
  EXPECT_EQ(5u, out.size());
  EXPECT_EQ("Required parameter is NULL", ErrorOf(OS().listDirContentByFileType(nullptr, "", out)));

  std::vector<std::string> matching;
  CExpected<uint64_t> n = CCSOperatingSystem::GetFilesMatching(dir, "Graph_.+\\.bin", matching);
  ASSERT_FALSE(n.isError());
  EXPECT_EQ(2u, n.get());
  std::sort(matching.begin(), matching.end());
  EXPECT_EQ((std::vector<std::string>{dir + "/Graph_1.bin", dir + "/xGraph_1.bin.old"}), matching);
  EXPECT_EQ(0u, ErrorOf(CCSOperatingSystem::GetFilesMatching(dir, "([", matching)).find("Invalid pattern (["));
  const std::string missing = ErrorOf(CCSOperatingSystem::GetFilesMatching(dir + "/none", ".", matching));
  EXPECT_EQ(0u, missing.find(dir + "/none: L="));
  EXPECT_NE(std::string::npos, missing.find("E=On " + dir + "/none, invalid attributes"));
}

TEST(CoreServiceOS, FileInfoMatchesStat) {
  const std::string file = tqtest::TempDir() + "/info.exe";
  Touch(file, std::string(12345, 'q'));
  CCSOperatingSystem::FileInfo info{};
  ASSERT_TRUE(OS().fileInfo(file, info).get());
  const tqtest::SProcessResult st = tqtest::RunProcess({"/usr/bin/stat", "-c", "%s %Y", file});
  ASSERT_EQ(0, st.exitCode);
  EXPECT_EQ(Trim(st.out), std::to_string(info.u64Size) + " " + std::to_string(info.u64UpdateTS));
  EXPECT_TRUE(info.bIsExecutable);
  const std::string upper = tqtest::TempDir() + "/info.EXE";
  Touch(upper);
  ASSERT_TRUE(OS().fileInfo(upper, info).get());
  EXPECT_FALSE(info.bIsExecutable);
  EXPECT_EQ("Empty filename", ErrorOf(OS().fileInfo("", info)));
  EXPECT_EQ("Error 2", ErrorOf(OS().fileInfo(tqtest::TempDir() + "/missing", info)));
  EXPECT_EQ("Error 15", ErrorOf(OS().fileInfo(tqtest::TempDir(), info)));
}

TEST(CoreServiceOS, UserHostAndFolders) {
  tqcore::CProperties user;
  ASSERT_TRUE(OS().userInfo(user).get());
  const tqtest::SProcessResult id = tqtest::RunProcess({"/usr/bin/id", "-un"});
  ASSERT_EQ(0, id.exitCode);
  const std::string name = Trim(id.out);
  EXPECT_EQ(name, tqcore::PGet<std::string>(user, "user_name", ""));
  EXPECT_EQ(name, tqcore::PGet<std::string>(user, "user_description", ""));
  EXPECT_EQ(tqcore::CRC32OfData(name.data(), name.size(), 0xCACA7AFF), tqcore::PGet<uint32_t>(user, "user_id", 0));
  EXPECT_TRUE(user.contains("user_gid"));
  EXPECT_TRUE(user.contains("user_shell"));

  const tqtest::SProcessResult host = tqtest::RunProcess({"/bin/hostname"});
  ASSERT_EQ(0, host.exitCode);
  EXPECT_EQ(Trim(host.out), OS().hostname());

  char cwd[4096];
  ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
  EXPECT_EQ(std::string(cwd), OS().workingDirectory());
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    EXPECT_EQ(std::string(home), OS().homeDirectory());
  }
  int columns = 0, rows = 0;
  EXPECT_TRUE(OS().terminalWindowSize(columns, rows).get());
  EXPECT_GT(columns, 0);
  EXPECT_GT(rows, 0);
}

TEST(CoreServiceOS, EnvironmentValuesUpTo65535Characters) {
  ::unsetenv("TQ_OS_TEST_VAR");
  EXPECT_EQ("", OS().env("TQ_OS_TEST_VAR"));
  const std::string longest(65535, 'v');
  ::setenv("TQ_OS_TEST_VAR", longest.c_str(), 1);
  EXPECT_EQ(longest, CCSOperatingSystem::Env("TQ_OS_TEST_VAR"));
  ::setenv("TQ_OS_TEST_VAR", (longest + "v").c_str(), 1);
  EXPECT_EQ("", OS().env("TQ_OS_TEST_VAR"));
  ::unsetenv("TQ_OS_TEST_VAR");
}

TEST(CoreServiceOS, UniqueNames) {
  char pid[17];
  std::snprintf(pid, sizeof(pid), "%016llx", static_cast<unsigned long long>(::getpid()));
  const std::string shape = std::string("^x-") + pid + "-[0-9a-f]{16}$";
  const std::string a = CCSOperatingSystem::UniqueFileName("x");
  const std::string b = CCSOperatingSystem::UniqueFolderName("x");
  EXPECT_TRUE(tqtest::RegexMatch(a, shape)) << a;
  EXPECT_TRUE(tqtest::RegexMatch(b, shape)) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ('-', CCSOperatingSystem::UniqueFileName("")[0]);
}

TEST(CoreServiceOS, ServiceIdentity) {
  EXPECT_STREQ("tqcore::CCSOperatingSystem", OS().type());
  EXPECT_EQ(static_cast<uint64_t>(::getpid()), CCSOperatingSystem::GetPID());
  EXPECT_EQ(static_cast<uint32_t>(::gettid()), CCSOperatingSystem::GetCurrentThreadId());
}

}  // namespace
