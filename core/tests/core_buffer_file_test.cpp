#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_trace.h"
#include "support/core_python_crc.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_buffer_file_test");

namespace {

using tqcore::CBuffer;
using tqcore::CDiskBuffer;
using tqcore::CHeapBuffer;

// The system checksum of a file, computed independently.
const std::string kPythonCrc =
    std::string(tqtest::kPythonCrcFunction) + "print(\"%08x\" % crc(open(sys.argv[1], \"rb\").read(), 0))\n";

std::string Content(const CBuffer& b) {
  if (0 == b.countInBytes()) return std::string();
  return std::string(tqcore::CUnsafeBufferReader(b).unsafeCStringAt(0), b.countInBytes());
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return 0 == ::stat(path.c_str(), &st) ? st.st_size : -1;
}

class CCaptureConsole : public tqcore::CConsole {
 public:
  CCaptureConsole() { m_pPrevious = RegisterConsole(this); }
  ~CCaptureConsole() override { ResetConsole(); }
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText, errText;

 private:
  tqcore::CConsole* m_pPrevious = nullptr;
};

TEST(CDiskBuffer, CreateWriteAndReopen) {
  const std::string path = tqtest::TempDir() + "/disk.bin";
  {
    CDiskBuffer disk(path.c_str(), CDiskBuffer::kDISK_CREATE, 0, 4096);
    ASSERT_FALSE(disk.isNIL());
    EXPECT_FALSE(disk.isReadOnly());
    EXPECT_EQ(tqcore::kBUFFER_DISK, disk.type());
    EXPECT_EQ(4096u, disk.capacityInBytes());
    EXPECT_EQ(4096u, disk.countInBytes());
    tqcore::CBufferWriter w(disk);
    w.clear().append("disk buffer bytes");
    std::vector<unsigned char> pattern(1000);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7);
    w.append(pattern.data(), pattern.size());
    EXPECT_TRUE(disk.synchronize());
  }
  EXPECT_EQ(4096, FileSize(path));
  const tqtest::SProcessResult od = tqtest::RunProcess({"/usr/bin/od", "-A", "d", "-c", "-N", "11", path});
  ASSERT_EQ(0, od.exitCode) << od.err;
  EXPECT_NE(std::string::npos, od.out.find("d   i   s   k       b   u   f   f   e   r")) << od.out;

  CDiskBuffer reopened(path.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  ASSERT_FALSE(reopened.isNIL());
  EXPECT_TRUE(reopened.isReadOnly());
  EXPECT_EQ(4096u, reopened.size());
  EXPECT_EQ(0u, reopened.offset());
  EXPECT_STREQ(path.c_str(), reopened.filename());
  const tqtest::SProcessResult py = tqtest::RunProcess({"/usr/bin/python3", "-c", kPythonCrc, path});
  ASSERT_EQ(0, py.exitCode) << py.err;
  char ours[16];
  std::snprintf(ours, sizeof(ours), "%08x\n", reopened.crc32(0));
  EXPECT_EQ(ours, py.out);
}

TEST(CDiskBuffer, OpenModesAndFailures) {
  const std::string dir = tqtest::TempDir();
  const std::string small = dir + "/small.bin";
  tqtest::WriteFile(small, std::string(100, 'x'));

  CDiskBuffer ro(small.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  EXPECT_EQ(100u, ro.capacityInBytes());
  EXPECT_EQ(100u, ro.countInBytes());
  EXPECT_TRUE(ro.isReadOnly());
  EXPECT_EQ(100u, ro.size());

  // An existing file is never taken over by a buffer that was to create a new one.
  const std::string existing = dir + "/existing.bin";
  tqtest::WriteFile(existing, std::string(8192, 'e'));
  CDiskBuffer create(existing.c_str(), CDiskBuffer::kDISK_CREATE, 0, 4096);
  EXPECT_TRUE(create.isNIL());
  EXPECT_EQ(std::string(8192, 'e'), tqtest::ReadFile(existing));

  CDiskBuffer rw(small.c_str(), CDiskBuffer::kDISK_OPEN_READ_WRITE, 0, 0);
  ASSERT_FALSE(rw.isNIL());
  EXPECT_FALSE(rw.isReadOnly());
  EXPECT_TRUE(CDiskBuffer((dir + "/missing.bin").c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0).isNIL());

  CDiskBuffer probe;
  EXPECT_TRUE(probe.isNIL());
  EXPECT_FALSE(probe.isReady());
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  tqtest::WriteFile(existing, std::string(2 * page, 'p'));
  auto half = probe.activate(existing.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, page / 2, 0);
  ASSERT_TRUE(half.isError());
  EXPECT_STREQ("Offset shall be multiple of page size", half.error().messageOnly());
  EXPECT_TRUE(probe.isNIL());
  auto second = probe.activate(existing.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, page, 0);
  ASSERT_FALSE(second.isError());
  EXPECT_EQ(page, probe.countInBytes());
  EXPECT_EQ(page, probe.offset());
  auto created = probe.activate((dir + "/zero.bin").c_str(), CDiskBuffer::kDISK_CREATE, 0, 0);
  ASSERT_TRUE(created.isError());
  EXPECT_STREQ("File size cannot be 0", created.error().messageOnly());

  // A read-write open that the system refuses falls back to reading (not possible as root).
  if (0 != ::geteuid()) {
    ::chmod(small.c_str(), 0444);
    CDiskBuffer fallback(small.c_str(), CDiskBuffer::kDISK_OPEN_READ_WRITE, 0, 0);
    EXPECT_FALSE(fallback.isNIL());
    EXPECT_TRUE(fallback.isReadOnly());
  }

  CDiskBuffer moved(std::move(rw));
  EXPECT_TRUE(rw.isNIL());
  EXPECT_EQ(100u, moved.countInBytes());
  CDiskBuffer assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(moved.isNIL());
  tqcore::CBufferWriter(assigned).writeBytesAt(0, "Y", 1);
  assigned.sync();
  EXPECT_EQ('Y', tqtest::ReadFile(small)[0]);
  EXPECT_REPORT_COND(assigned = std::move(assigned), "Operation not permitted", "this == &oth");
  EXPECT_REPORT_COND(CDiskBuffer(nullptr, CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0), "Filename is NULL",
                     "nullptr == pStrFilename");
  ASSERT_FALSE(assigned.activate(nullptr, CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0).isError());
  EXPECT_TRUE(assigned.isNIL());
}

TEST(CBufferFiles, HexTextOfARandomFile) {
  TQ_TRACE_SCOPE("core_buffer_file_test::HexTextOfARandomFile");
  const std::string path = tqtest::TempDir() + "/random.bin";
  std::mt19937 rng(1234);
  std::string bytes(1024, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  tqtest::WriteFile(path, bytes);

  CHeapBuffer heap(1024, 0);
  auto loaded = CBuffer::Load(path.c_str(), heap, 0, 0);
  ASSERT_FALSE(loaded.isError()) << loaded.error().message();
  EXPECT_EQ(1024u, heap.countInBytes());
  const tqtest::SProcessResult xxd = tqtest::RunProcess({"/usr/bin/xxd", "-p", path});
  ASSERT_EQ(0, xxd.exitCode) << xxd.err;
  std::string expected;
  for (char c : xxd.out)
    if (c != '\n') expected += c;
  const std::string hex = heap.toHex();
  EXPECT_EQ(expected, hex);

  CHeapBuffer back = CHeapBuffer::FromHex(hex.c_str(), hex.size(), 0, ___ct, __LINE__);
  ASSERT_EQ(1024u, back.countInBytes());
  const std::string copy = tqtest::TempDir() + "/copy.bin";
  ASSERT_FALSE(CBuffer::Save(copy.c_str(), back, 0, 0).isError());
  EXPECT_EQ(0, tqtest::RunProcess({"/usr/bin/cmp", path, copy}).exitCode);
}

TEST(CBufferFiles, FromHexCases) {
  TQ_TRACE_SCOPE("core_buffer_file_test::FromHexCases");
  CCaptureConsole console;
  CHeapBuffer b = CHeapBuffer::FromHex("0aFf", 4, 0, ___ct, __LINE__);
  EXPECT_EQ(std::string("\x0a\xff"), Content(b));
  EXPECT_EQ("0aff", b.toHex());
  // A pair that is not hexadecimal spoils the whole text.
  for (const char* bad : {"zz01", "010z", "0x12"}) {
    console.errText.clear();
    EXPECT_TRUE(CHeapBuffer::FromHex(bad, 4, 0, ___ct, __LINE__).isNIL()) << bad;
    EXPECT_NE(std::string::npos, console.errText.find(",F=tqcore::CHeapBuffer::FromHex,E=")) << console.errText;
    EXPECT_EQ('\n', console.errText.back());
  }
  EXPECT_NE(std::string::npos, console.errText.find("E=0x\n"));
  EXPECT_REPORT_COND(CHeapBuffer::FromHex("abc", 3, 0, ___ct, __LINE__), "Odd string length",
                     "0 != (szStringLength & 1)");
  EXPECT_REPORT_COND(CHeapBuffer::FromHex("ab", 0, 0, ___ct, __LINE__), "0-sized string", "0 == szStringLength");
  EXPECT_REPORT_COND(CHeapBuffer::FromHex(nullptr, 2, 0, ___ct, __LINE__), "NULL input pointer",
                     "nullptr == pHexString");
  EXPECT_EQ("", CBuffer::NIL().toHex());
  const unsigned char raw[] = {0x00, 0xAB, 0x10};
  EXPECT_EQ("00ab10", CBuffer::AssumeInside(raw, 3, 3).toHex());
}

struct SHeader {
  std::string text;
  const char* cstring() const { return text.c_str(); }
  uint64_t length() const { return text.size() + 1; }
};

TEST(CBufferFiles, SaveCases) {
  const std::string dir = tqtest::TempDir();
  const std::string path = dir + "/out.bin";
  const CBuffer five = CBuffer::AssumeInside("12345", 5, 5);
  struct Case {
    uint64_t offset, count;
    const char* message;  // empty: success
    const char* written;
  } cases[] = {
      {0, 0, "", "12345"}, {1, 0, "", "2345"}, {1, 2, "", "23"}, {3, 5, "", "45"},
      {5, 0, "Bad offset", nullptr}, {1, 9, "Bad number of bytes", nullptr},
  };
  for (const auto& c : cases) {
    auto exp = CBuffer::Save(path.c_str(), five, c.offset, c.count);
    if (*c.message) {
      ASSERT_TRUE(exp.isError());
      EXPECT_STREQ(c.message, exp.error().messageOnly());
    } else {
      ASSERT_FALSE(exp.isError()) << exp.error().message();
      EXPECT_EQ(c.written, tqtest::ReadFile(path));
    }
  }
  auto nilSave = CBuffer::Save(path.c_str(), CBuffer::NIL(), 0, 0);
  ASSERT_TRUE(nilSave.isError());
  EXPECT_STREQ("Bad offset", nilSave.error().messageOnly());
  auto nullName = CBuffer::Save(nullptr, five, 0, 0);
  ASSERT_TRUE(nullName.isError());
  EXPECT_STREQ("Could not open NULL filename", nullName.error().messageOnly());
  auto noFolder = CBuffer::Save((dir + "/no/such/file").c_str(), five, 0, 0);
  ASSERT_TRUE(noFolder.isError());
  EXPECT_STREQ("Could not open file for writing", noFolder.error().messageOnly());
  // A full device takes nothing: the data did not reach the file, so Save says so.
  auto full = CBuffer::Save("/dev/full", five, 0, 0);
  ASSERT_TRUE(full.isError());
  EXPECT_STREQ("Write error", full.error().messageOnly());

  ASSERT_FALSE(CBuffer::Save(path.c_str(), five, SHeader{"abc"}).isError());
  EXPECT_EQ("abc12345", tqtest::ReadFile(path));
  ASSERT_FALSE(CBuffer::Save(path.c_str(), five, SHeader{""}).isError());
  EXPECT_EQ("12345", tqtest::ReadFile(path));
  auto fullHeader = CBuffer::Save("/dev/full", five, SHeader{"abc"});
  ASSERT_TRUE(fullHeader.isError());
  EXPECT_STREQ("Write error", fullHeader.error().messageOnly());
  EXPECT_REPORT(CBuffer::Save(path.c_str(), CBuffer::NIL(), SHeader{"h"}), "Cannot read from NIL buffer");
}

TEST(CBufferFiles, LoadCases) {
  const std::string dir = tqtest::TempDir();
  const std::string three = dir + "/three.bin";
  tqtest::WriteFile(three, "abc");
  tqcore::CAutoBuffer<256> autoBuf;
  tqcore::CBufferWriter(autoBuf).append("0123456789");
  ASSERT_FALSE(CBuffer::Load(three.c_str(), autoBuf, 0, 0).isError());
  EXPECT_EQ(3u, autoBuf.countInBytes());
  tqcore::CUnsafeBufferReader r(autoBuf);
  EXPECT_EQ(0, std::memcmp("abc", r.unsafeBytePtrAt(0), 3));
  for (uint64_t i = 3; i < 256; ++i) ASSERT_EQ(0, r.unsafeBytePtrAt(i)[0]) << i;

  const std::string big = dir + "/big.bin";
  tqtest::WriteFile(big, std::string(300, 'b'));
  const std::string empty = dir + "/empty.bin";
  tqtest::WriteFile(empty, "");
  const std::string missing = dir + "/missing.bin";
  CBuffer nil;
  const unsigned char constant[4] = {};
  CBuffer readOnly = CBuffer::AssumeInside(constant, 4, 0);
  struct Case {
    const char* name;
    CBuffer* buffer;
    uint64_t size;
    std::string message;
  } cases[] = {
      {big.c_str(), &autoBuf, 0, "Buffer is too small"},
      {three.c_str(), &autoBuf, 257, "Buffer is too small"},
      {nullptr, &autoBuf, 0, "Could not open NULL filename"},
      {three.c_str(), &nil, 0, "Buffer to store data is NIL"},
      {three.c_str(), &readOnly, 0, "Buffer to store data is read-only"},
      {empty.c_str(), &autoBuf, 0, "Could not open input file"},
      {missing.c_str(), &autoBuf, 0, "On " + missing + ", invalid file"},
  };
  for (const auto& c : cases) {
    auto exp = CBuffer::Load(c.name, *c.buffer, 0, c.size);
    ASSERT_TRUE(exp.isError()) << c.message;
    EXPECT_EQ(c.message, exp.error().messageOnly());
  }
  EXPECT_TRUE(tqtest::Reports().empty());
  EXPECT_EQ("abc", Content(autoBuf));  // failed loads left the content alone
}

TEST(CBufferFiles, DumpAndInfo) {
  CCaptureConsole console;
  const unsigned char bytes[] = {0, 1, 2, 3, 4, 5, 0xfe};
  CBuffer b = CBuffer::AssumeInside(bytes, 16, 7);
  b.setID(5);
  struct Case {
    uint64_t perRow, offset, length;
    const char* text;
  } cases[] = {
      {3, 0, 6,
       "[BUFFER-DUMP]: ID=5 OFFSET=0 SIZE=6\n"
       "0000000000 :  00  01  02 \n"
       "0000000003 :  03  04  05 \n"},
      {4, 2, 0,
       "[BUFFER-DUMP]: ID=5 OFFSET=2 SIZE=5\n"
       "0000000002 :  02  03  04  05 \n"
       "0000000006 :  fe \n"},
      {16, 6, 0, "[BUFFER-DUMP]: ID=5 OFFSET=6 SIZE=1\n0000000006 :  fe \n"},
      {0, 5, 2, "[BUFFER-DUMP]: ID=5 OFFSET=5 SIZE=2\n0000000005 :  05 \n0000000006 :  fe \n"},
  };
  for (const auto& c : cases) {
    console.outText.clear();
    CBuffer::Dump(b, c.perRow, c.offset, c.length);
    EXPECT_EQ(c.text, console.outText);
  }
  console.outText.clear();
  CBuffer::Dump(CBuffer::NIL(), 16, 0, 0);
  EXPECT_EQ("[BUFFER-DUMP]: Buffer is NIL\n", console.outText);
  EXPECT_REPORT_COND(CBuffer::Dump(b, 16, 8, 0), "Offset out of range", "offset > buffer.countInBytes()");
  EXPECT_REPORT_COND(CBuffer::Dump(b, 16, 0, 8), "Length out of range", "length > buffer.countInBytes()");
  EXPECT_REPORT_COND(CBuffer::Dump(b, 16, 7, 0), "UsefulSz is 0", "0 == szUsefulSz");

  CBuffer::PrintBufferInfo(CBuffer::NIL());
  EXPECT_EQ("[BUFFER id=0]: NIL\n", console.errText);
  console.errText.clear();
  CBuffer::PrintBufferInfo(b);
  char expected[256];
  std::snprintf(expected, sizeof(expected),
                "[BUFFER id=5]: COUNT=7 CAPACITY=16 ADDRESS=%p [READ-ONLY] [RAM] [READY] [SYSTEM-LOCAL]\n",
                static_cast<const void*>(bytes));
  EXPECT_EQ(expected, console.errText);
}

}  // namespace
