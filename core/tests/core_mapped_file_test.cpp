#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core_buffer_disk.h"
#include "core_mapped_file.h"
#include "tq_test.h"

namespace {

using tqcore::CMappedFile;

std::string PathIn(const char* name) { return tqtest::TempDir() + "/" + name; }

// Takes the error message out of a result expected to fail.
template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return "<no error>";
  return result.error().messageOnly();
}

TEST(CMappedFile, CreateRefusesZeroSizeAndExistingFiles) {
  const std::string path = PathIn("a.bin");
  CMappedFile file(path.c_str());
  EXPECT_EQ("File size cannot be 0", ErrorOf(file.create(0)));
  struct stat st {};
  EXPECT_NE(0, ::stat(path.c_str(), &st));

  tqtest::WriteFile(path, "keep");
  EXPECT_EQ("Could not create file", ErrorOf(file.create(100)));
  EXPECT_EQ("keep", tqtest::ReadFile(path));
  EXPECT_FALSE(file.isOpen());
}

TEST(CMappedFile, OpenAndCreateNeedANameAndAnExistingFile) {
  CMappedFile unnamed;
  EXPECT_STREQ("", unnamed.filename());
  EXPECT_EQ("Empty file name", ErrorOf(unnamed.open(CMappedFile::kOPEN_READ_ONLY)));
  EXPECT_EQ("Empty file name", ErrorOf(unnamed.create(10)));

  const std::string missing = PathIn("missing.bin");
  CMappedFile file(missing.c_str());
  EXPECT_EQ("Could not open file " + missing, ErrorOf(file.open(CMappedFile::kOPEN_READ_ONLY)));
  EXPECT_FALSE(file.isOpen());
}

TEST(CMappedFile, NullNamesAreBugReports) {
  EXPECT_REPORT_COND(CMappedFile file(nullptr), "Filename pointer is NULL", "nullptr == pStrFilename");
  CMappedFile file;
  EXPECT_REPORT_COND(file.setFilename(nullptr), "Filename pointer is NULL", "nullptr == pStrFilename");
}

TEST(CMappedFile, CreatedFileIsWrittenThroughTheViewAndReadBack) {
  const std::string path = PathIn("c.bin");
  {
    CMappedFile file(path.c_str());
    ASSERT_TRUE(file.create(1000).get());
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(1000u, file.fileSize());
    auto view = file.map(0, 0);
    ASSERT_FALSE(view.isError());
    EXPECT_EQ(1000u, file.size());
    EXPECT_TRUE(file.isMapped());
    auto* bytes = static_cast<unsigned char*>(view.get());
    for (int i = 0; i < 1000; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  }  // destruction flushes, unmaps and closes
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(0644u & ~mask, st.st_mode & 0777u);
  const std::string content = tqtest::ReadFile(path);
  ASSERT_EQ(1000u, content.size());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<unsigned char>(i * 7), static_cast<unsigned char>(content[i]));
}

// The permission bits of a created file follow the mode argument (less the umask), for the
// mapped file and for a disk buffer that creates its file.
TEST(CMappedFile, CreateModeArgument) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const struct {
    const char* name;
    uint32_t mode;
  } cases[] = {{"private.bin", CMappedFile::kMODE_PRIVATE}, {"default.bin", CMappedFile::kMODE_DEFAULT}, {"other.bin", 0640}};
  for (const auto& c : cases) {
    const std::string path = PathIn(c.name);
    CMappedFile file(path.c_str());
    ASSERT_TRUE(file.create(64, c.mode).get()) << c.name;
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(c.mode & ~mask, st.st_mode & 0777u) << c.name;
  }
  const std::string diskPath = PathIn("disk.bin");
  tqcore::CDiskBuffer disk;
  ASSERT_TRUE(disk.activate(diskPath.c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0, 32, CMappedFile::kMODE_PRIVATE).get());
  struct stat st {};
  ASSERT_EQ(0, ::stat(diskPath.c_str(), &st));
  EXPECT_EQ(0600u & ~mask, st.st_mode & 0777u);
}

TEST(CMappedFile, ReadOnlyViewOfASmallFile) {
  const std::string path = PathIn("ten.bin");
  tqtest::WriteFile(path, "0123456789");
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.open(CMappedFile::kOPEN_READ_ONLY).get());
  EXPECT_EQ(10u, file.fileSize());
  auto view = file.map(0, 0);
  ASSERT_FALSE(view.isError());
  EXPECT_EQ("0123456789", std::string(static_cast<const char*>(view.get()), 10));
  EXPECT_TRUE(file.isMapped());
  EXPECT_EQ(0u, file.offset());
  EXPECT_EQ(10u, file.size());
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.isMapped());
  EXPECT_EQ(0u, file.size());
  file.close();  // closing a closed file does nothing
}

TEST(CMappedFile, OffsetsFollowThePageSize) {
  const std::string path = PathIn("pages.bin");
  CMappedFile file(path.c_str());
  const uint64_t page = file.pageSize();
  ASSERT_GT(page, 0u);
  ASSERT_TRUE(file.create(page * 5 / 2).get());

  EXPECT_EQ("Offset shall be multiple of page size", ErrorOf(file.map(page / 2, 0)));
  EXPECT_TRUE(file.isOpen());

  auto view = file.map(page, 0);
  ASSERT_FALSE(view.isError());
  EXPECT_EQ(page, file.offset());
  EXPECT_EQ(page * 3 / 2, file.size());

  auto sized = file.map(page * 2, 16);
  ASSERT_FALSE(sized.isError());
  EXPECT_EQ(16u, file.size());
}

TEST(CMappedFile, MapErrors) {
  CMappedFile unopened(PathIn("none.bin").c_str());
  EXPECT_EQ("File size is 0", ErrorOf(unopened.map(0, 0)));

  // A view past the end of the file is refused and closes the file.
  const std::string path = PathIn("short.bin");
  tqtest::WriteFile(path, std::string(100, 'x'));
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.open(CMappedFile::kOPEN_READ_WRITE).get());
  for (auto range : {std::pair<uint64_t, uint64_t>{0, 101}, {file.pageSize(), 0}, {file.pageSize(), 10}}) {
    ASSERT_TRUE(file.open(CMappedFile::kOPEN_READ_WRITE).get());
    EXPECT_EQ("Could not map view of file", ErrorOf(file.map(range.first, range.second)));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.isMapped());
  }
}

TEST(CMappedFile, SecondMapWritesTheFirstViewBack) {
  const std::string path = PathIn("twice.bin");
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.create(64).get());
  auto first = file.map(0, 0);
  ASSERT_FALSE(first.isError());
  std::memcpy(first.get(), "first", 5);
  auto second = file.map(0, 32);
  ASSERT_FALSE(second.isError());
  EXPECT_EQ(32u, file.size());
  EXPECT_EQ("first", tqtest::ReadFile(path).substr(0, 5));
  EXPECT_EQ("first", std::string(static_cast<const char*>(second.get()), 5));
}

TEST(CMappedFile, UnmapChecksTheAddress) {
  const std::string path = PathIn("unmap.bin");
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.create(64).get());
  auto view = file.map(0, 0);
  ASSERT_FALSE(view.isError());
  EXPECT_REPORT_COND((void)file.unmap(nullptr, 0), "Pointer to unmap cannot be NULL", "nullptr == pAddr");
  char other = 0;
  EXPECT_REPORT_COND((void)file.unmap(&other, 0), "Pointer mismatch", "m_pMappedAddr != pAddr");
  EXPECT_TRUE(file.isMapped());

  std::memcpy(view.get(), "unmapped", 8);
  EXPECT_TRUE(file.unmap(view.get(), 0).get());
  EXPECT_FALSE(file.isMapped());
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(0u, file.size());
  EXPECT_EQ("unmapped", tqtest::ReadFile(path).substr(0, 8));

  // A mismatch with a returning handler goes on with the current view.
  auto again = file.map(0, 0);
  ASSERT_FALSE(again.isError());
  tqtest::CReturningHandler returning;
  EXPECT_TRUE(file.unmap(&other, 0).get());
  EXPECT_FALSE(file.isMapped());
}

TEST(CMappedFile, FlushInChunksReportsProgress) {
  const std::string path = PathIn("flush.bin");
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.create(10).get());
  auto view = file.map(0, 0);
  ASSERT_FALSE(view.isError());
  std::memcpy(view.get(), "abcdefghij", 10);

  std::vector<std::tuple<uint32_t, uint64_t, uintptr_t>> calls;
  auto progress = [&](uint32_t chunk, uint64_t position, void* total) {
    calls.emplace_back(chunk, position, reinterpret_cast<uintptr_t>(total));
    return false;  // the result is not used
  };
  ASSERT_TRUE(file.flush(view.get(), 10, 3, progress).get());
  const std::vector<std::tuple<uint32_t, uint64_t, uintptr_t>> expected = {
      {0, 0, 10}, {1, 3, 10}, {2, 6, 10}, {3, 10, 10}};
  EXPECT_EQ(expected, calls);
  EXPECT_EQ("abcdefghij", tqtest::ReadFile(path));

  // Size 0 is the whole view, chunk count 0 is one chunk; more chunks than bytes still work.
  calls.clear();
  ASSERT_TRUE(file.flush(view.get(), 0, 0, progress).get());
  EXPECT_EQ((std::vector<std::tuple<uint32_t, uint64_t, uintptr_t>>{{0, 0, 10}}), calls);
  ASSERT_TRUE(file.flush(static_cast<char*>(view.get()) + 4, 2, 5, nullptr).get());

  char outside[4] = {};
  EXPECT_EQ("Could not flush view of file", ErrorOf(file.flush(outside, 4, 1, nullptr)));
  EXPECT_EQ("Could not flush view of file", ErrorOf(file.flush(view.get(), 11, 1, nullptr)));
  EXPECT_REPORT_COND((void)file.flush(nullptr, 4, 1, nullptr), "Pointer to flush cannot be NULL", "nullptr == pAddr");
}

TEST(CMappedFile, MoveHandsOverTheView) {
  const std::string path = PathIn("move.bin");
  tqtest::WriteFile(path, "moved content");
  CMappedFile source(path.c_str());
  ASSERT_TRUE(source.open(CMappedFile::kOPEN_READ_WRITE).get());
  auto view = source.map(0, 0);
  ASSERT_FALSE(view.isError());
  const uint64_t page = source.pageSize();

  CMappedFile target(std::move(source));
  EXPECT_EQ(0u, source.fileSize());
  EXPECT_FALSE(source.isOpen());
  EXPECT_FALSE(source.isMapped());
  EXPECT_EQ(0u, source.pageSize());
  EXPECT_TRUE(target.isMapped());
  EXPECT_EQ(page, target.pageSize());
  EXPECT_STREQ(path.c_str(), target.filename());
  EXPECT_REPORT_COND((void)source.map(0, 0), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(CMappedFile again(std::move(source)), "Implementation is NULL", "nullptr == m_pImpl");

  CMappedFile assigned;
  assigned = std::move(target);
  EXPECT_EQ(13u, assigned.size());
  static_cast<char*>(view.get())[0] = 'M';
  EXPECT_TRUE(assigned.unmap(view.get(), 0).get());  // the implementation now serves the new facade
  EXPECT_FALSE(assigned.isMapped());
  EXPECT_EQ("Moved content", tqtest::ReadFile(path));
}

TEST(CMappedFile, SetFilenameClosesFirst) {
  const std::string path = PathIn("first.bin");
  CMappedFile file(path.c_str());
  ASSERT_TRUE(file.create(16).get());
  ASSERT_FALSE(file.map(0, 0).isError());
  const std::string longName(1500, 'n');
  file.setFilename(longName.c_str());
  EXPECT_FALSE(file.isMapped());
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(longName.substr(0, 1023), file.filename());
}

}  // namespace
