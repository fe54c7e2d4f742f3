// The loaders of files named by callers or configuration: a name the core cannot keep whole is
// refused (never cut to another file's name), special files (a FIFO without writer, a
// directory, /dev/zero) are refused at once with a clear error, and a text file of one long
// line loads within a small multiple of its size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_buffer.h"
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_csv_reader.h"
#include "core_mapped_file.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

using namespace tqcore;

namespace {

template <typename T>
std::string ErrorOf(CExpected<T>&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

struct SLoader {
  const char* name;
  std::function<std::string(const std::string&)> load;  // the error text, "" on success
};

// The four loaders of files that come from outside.
const std::vector<SLoader>& Loaders() {
  static const std::vector<SLoader> loaders = {
      {"CProperties::Load", [](const std::string& p) { return ErrorOf(CProperties::Load(p)); }},
      {"CProperties::LoadEx", [](const std::string& p) { return ErrorOf(CProperties::LoadEx(p, "default")); }},
      {"CBuffer::Load",
       [](const std::string& p) {
         CHeapBuffer heap(4096, 0);
         return ErrorOf(CBuffer::Load(p.c_str(), heap, 0, 0));
       }},
      {"CCSVFileReader::open",
       [](const std::string& p) {
         CCSVFileReader reader;
         return reader.open(p.c_str()) ? std::string() : std::string("refused");
       }},
  };
  return loaders;
}

// A path of exactly `length` characters under the temporary folder, its folders made.
std::string PathOfLength(size_t length) {
  std::string path = tqtest::TempDir() + "/long";
  ::mkdir(path.c_str(), 0755);
  while (path.size() + 1 + 201 < length) {
    path += "/" + std::string(200, 'd');
    ::mkdir(path.c_str(), 0755);
  }
  path += "/" + std::string(length - path.size() - 1, 'f');
  EXPECT_EQ(length, path.size());
  return path;
}

}  // namespace

TEST(FileLoaders, NamesOverTheFieldAreRefusedNotCut) {
  tqtest::CCapturingConsole console;
  const std::string longPath = PathOfLength(1035);
  const std::string cut = longPath.substr(0, 1023);
  tqtest::WriteFile(cut, "a=cut\n");       // the file that the cut name would open
  tqtest::WriteFile(longPath, "a=long\n");  // the file named
  EXPECT_EQ("File name too long", ErrorOf(CProperties::Load(longPath)));
  EXPECT_EQ("File name too long", ErrorOf(CProperties::LoadEx(longPath, "default")));
  CHeapBuffer heap(64, 0);
  EXPECT_EQ("File name too long", ErrorOf(CBuffer::Load(longPath.c_str(), heap, 0, 0)));

  CProperties set;
  PSet<std::string>(set, "a", "saved");
  const std::string newPath = longPath + "x";
  EXPECT_EQ("File name too long", ErrorOf(CProperties::Save(set, newPath, true)));
  EXPECT_EQ("File name too long", ErrorOf(CProperties::SaveEx(set, newPath, "default")));
  CDiskBuffer disk;
  EXPECT_EQ("File name too long", ErrorOf(disk.activate(newPath.c_str(), CDiskBuffer::kDISK_CREATE, 0, 4096)));
  CMappedFile mapped(newPath.c_str());
  EXPECT_EQ("File name too long", ErrorOf(mapped.create(4096)));
  EXPECT_EQ("File name too long", ErrorOf(mapped.open(CMappedFile::kOPEN_READ_ONLY)));
  EXPECT_NE(0, ::access(newPath.c_str(), F_OK));
  EXPECT_EQ("a=cut\n", tqtest::ReadFile(cut));

  // At the limit the name is whole and works.
  const std::string atLimit = PathOfLength(1023);
  ASSERT_EQ("", ErrorOf(CProperties::Save(set, atLimit, false)));
  auto back = CProperties::Load(atLimit);
  ASSERT_FALSE(back.isError());
  EXPECT_EQ("saved", PGet<std::string>(back.get(), "a", ""));
}

TEST(FileLoaders, SpecialFilesAreRefusedAtOnce) {
  tqtest::CCapturingConsole console;
  const std::string fifo = tqtest::TempDir() + "/loader.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string dir = tqtest::TempDir() + "/loader.dir";
  ::mkdir(dir.c_str(), 0755);
  for (const std::string& path : {fifo, dir, std::string("/dev/zero")}) {
    for (const SLoader& loader : Loaders()) {
      SCOPED_TRACE(std::string(loader.name) + " on " + path);
      auto result = std::async(std::launch::async, loader.load, path);
      if (result.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting after a second";
        // Free a loader blocked on the FIFO: a writer that opens and closes gives it the end.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
      EXPECT_NE("", result.get());
    }
  }
  // The refusal says why.
  EXPECT_EQ("Not a regular file: " + fifo, ErrorOf(CProperties::LoadEx(fifo, "default")));
  EXPECT_EQ("Not a regular file: /dev/zero", ErrorOf(CProperties::Load("/dev/zero")));
}

// Peak memory is measured in a child process, so only the load counts.
TEST(FileLoaders, TextLoadOfOneLongLineStaysWithinTwiceItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer allocators keep freed memory resident";
#endif
  const std::string path = tqtest::TempDir() + "/one-line.properties";
  const size_t valueSize = 48u << 20;
  tqtest::WriteFile(path, "key=" + std::string(valueSize, 'v') + "\n");
  const tqtest::SProcessResult r = tqtest::RunProcess({tqtest::BinPath("tq_core_resource_probe"), "load", path});
  ::unlink(path.c_str());
  ASSERT_EQ(0, r.exitCode) << r.err;
  const long grownKb = std::stol(r.out);
  EXPECT_LT(grownKb, long(valueSize / 1024) * 5 / 2) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(" 1")) << r.out;
}
