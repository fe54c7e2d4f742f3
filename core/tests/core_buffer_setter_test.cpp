#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_getter.h"
#include "core_buffer_setter.h"
#include "core_type_system.h"
#include "tq_test.h"

namespace {

using tqcore::CBuffer;
using tqcore::CTypes;

constexpr uint32_t kInt32 = 5;
constexpr uint32_t kString = 12;
constexpr uint32_t kVectorInt32 = 20;
constexpr uint32_t kVectorString = 27;

std::string ErrorOf(tqcore::CExpected<bool>& exp) {
  if (!exp.isError()) return "ok";
  return exp.error().messageOnly();
}

TEST(BufferSetter, ScalarsFollowTheContentUntilTheBufferIsFull) {
  unsigned char mem[8] = {};
  CBuffer b = CBuffer::AssumeMutableInside(mem, sizeof(mem), 0);
  tqcore::CAbstractBufferSetter* pSet = CTypes::BufferSetter(kInt32);
  ASSERT_NE(nullptr, pSet);
  const int32_t a = 7, c = -2;
  auto e1 = pSet->set(b, &a, 4);
  EXPECT_EQ("ok", ErrorOf(e1));
  EXPECT_EQ(4u, b.countInBytes());
  auto e2 = pSet->set(b, &c, 4);
  EXPECT_EQ("ok", ErrorOf(e2));
  EXPECT_EQ(8u, b.countInBytes());
  int32_t got[2];
  std::memcpy(got, mem, 8);
  EXPECT_EQ(7, got[0]);
  EXPECT_EQ(-2, got[1]);
  auto e3 = pSet->set(b, &a, 4);
  EXPECT_EQ("Request outside boundaries", ErrorOf(e3));
  EXPECT_EQ(8u, b.countInBytes());

  // The getter hands out the first element in place.
  const void* p = CTypes::BufferGetter(kInt32)->get(b);
  EXPECT_EQ(static_cast<const void*>(mem), p);
  EXPECT_EQ(7, *static_cast<const int32_t*>(p));
}

TEST(BufferSetter, ScalarRefusals) {
  unsigned char mem[6] = {};
  const int32_t v = 1;
  tqcore::CAbstractBufferSetter* pSet = CTypes::BufferSetter(kInt32);
  struct Case {
    const char* what;
    uint64_t capacity;
    uint64_t count;
    const void* input;
    uint64_t size;
    const char* message;
  } cases[] = {
      {"null input", 6, 0, nullptr, 4, "Input is NULL"},
      {"zero size", 6, 0, &v, 0, "0 sized input"},
      {"small capacity", 2, 0, &v, 4, "No space"},
      {"room for part of an element", 6, 4, &v, 4, "No space"},
  };
  for (const auto& c : cases) {
    CBuffer b = CBuffer::AssumeMutableInside(mem, c.capacity, c.count);
    auto exp = pSet->set(b, c.input, c.size);
    EXPECT_EQ(c.message, ErrorOf(exp)) << c.what;
    EXPECT_EQ(c.count, b.countInBytes()) << c.what;
  }
  CBuffer nil;
  auto expNil = pSet->set(nil, &v, 4);
  EXPECT_EQ("NIL output buffer", ErrorOf(expNil));
}

TEST(BufferSetter, StringReplacesTheContent) {
  char mem[4] = {'x', 'x', 'x', 'x'};
  CBuffer b = CBuffer::AssumeMutableInside(mem, sizeof(mem), 2);
  tqcore::CAbstractBufferSetter* pSet = CTypes::BufferSetter(kString);
  const std::string abc = "abc", xy = "xy", empty, tooLong = "abcd";
  auto e1 = pSet->set(b, &abc, 4);
  EXPECT_EQ("ok", ErrorOf(e1));
  EXPECT_EQ(4u, b.countInBytes());
  EXPECT_EQ(0, std::memcmp(mem, "abc", 4));
  EXPECT_STREQ("abc", static_cast<const char*>(CTypes::BufferGetter(kString)->get(b)));
  auto e2 = pSet->set(b, &xy, 3);
  EXPECT_EQ("ok", ErrorOf(e2));
  EXPECT_EQ(3u, b.countInBytes());
  EXPECT_STREQ("xy", static_cast<const char*>(CTypes::BufferGetter(kString)->get(b)));
  auto e3 = pSet->set(b, &empty, 0);
  EXPECT_EQ("ok", ErrorOf(e3));
  EXPECT_EQ(3u, b.countInBytes());
  // A text whose terminator would not fit is refused, not cut.
  auto e4 = pSet->set(b, &tooLong, 4);
  EXPECT_EQ("No space", ErrorOf(e4));
  EXPECT_STREQ("xy", mem);
  auto e5 = pSet->set(b, &abc, 5);
  EXPECT_EQ("No space", ErrorOf(e5));
}

TEST(BufferSetter, VectorsWriteTheirMemoryForm) {
  unsigned char mem[64];
  std::memset(mem, 0xEE, sizeof(mem));
  CBuffer b = CBuffer::AssumeMutableInside(mem, 31, 0);
  const std::vector<std::string> texts = {"ab", "cde"};
  auto exp = CTypes::BufferSetter(kVectorString)->set(b, &texts, 31);
  ASSERT_EQ("ok", ErrorOf(exp));
  EXPECT_EQ(31u, b.countInBytes());
  std::vector<unsigned char> expected(31, 0);
  std::vector<unsigned char> form(64);
  auto expMem = CTypes::PropertyMemoryIO(kVectorString)->tomemory(&texts, "", form.data(), 31);
  ASSERT_FALSE(expMem.isError());
  EXPECT_EQ(0, std::memcmp(form.data(), mem, 31));
  EXPECT_EQ(0, std::memcmp(mem + 24, "ab\0cde\0", 7));

  // An empty vector completes and leaves its 24-byte header as the content.
  CBuffer e = CBuffer::AssumeMutableInside(mem, 64, 10);
  const std::vector<int32_t> none;
  auto expEmpty = CTypes::BufferSetter(kVectorInt32)->set(e, &none, 24);
  EXPECT_NO_REPORT(EXPECT_EQ("ok", ErrorOf(expEmpty)));
  EXPECT_EQ(24u, e.countInBytes());

  const std::vector<int32_t> three = {1, 2, 3};
  CBuffer small = CBuffer::AssumeMutableInside(mem, 20, 0);
  auto expSmall = CTypes::BufferSetter(kVectorInt32)->set(small, &three, 36);
  EXPECT_EQ("No space", ErrorOf(expSmall));
}

TEST(BufferGetter, UnreadableBuffersAreReported) {
  unsigned char mem[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  tqcore::CAbstractBufferGetter* pGet = CTypes::BufferGetter(kInt32);
  CBuffer nil;
  EXPECT_REPORT(pGet->get(nil), "Cannot read from NIL buffer");
  CBuffer empty = CBuffer::AssumeInside(mem, 8, 0);
  bool reported = false;
  try {
    pGet->get(empty);
  } catch (const tqtest::CReportException& e) {
    reported = true;
    EXPECT_EQ("exp.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find("E=Buffer is empty")) << e.report.message;
  }
  EXPECT_TRUE(reported);
}

TEST(BufferGetter, ShortContentNeverLeadsPastTheBuffer) {
  unsigned char mem[2] = {1, 2};
  CBuffer shortBuf = CBuffer::AssumeInside(mem, 2, 2);
  tqtest::CReturningHandler returning;
  const void* p = CTypes::BufferGetter(kInt32)->get(shortBuf);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, *static_cast<const int32_t*>(p));
  ASSERT_FALSE(tqtest::Reports().empty());
  EXPECT_EQ("exp.isError()", tqtest::Reports().back().condition);
}

TEST(BufferConverters, RegisteredForTheCoreTypes) {
  for (uint32_t id = 1; id <= 12; ++id) {
    EXPECT_NE(nullptr, CTypes::BufferGetter(id)) << id;
    EXPECT_NE(nullptr, CTypes::BufferSetter(id)) << id;
  }
  for (uint32_t id = 17; id <= 27; ++id) {
    EXPECT_EQ(nullptr, CTypes::BufferGetter(id)) << id;
    EXPECT_NE(nullptr, CTypes::BufferSetter(id)) << id;
  }
  for (uint32_t id : {0u, 13u, 14u, 15u, 16u, 28u}) {
    EXPECT_EQ(nullptr, CTypes::BufferGetter(id)) << id;
    EXPECT_EQ(nullptr, CTypes::BufferSetter(id)) << id;
  }
}

}  // namespace

// An index whose byte offset wraps past 2^64 must not read element 0 again.
TEST(BufferGetter, IndicesWhoseOffsetWrapsAreRefused) {
  int64_t values[2] = {7, 8};
  CBuffer buf = CBuffer::AssumeInside(values, sizeof values, sizeof values);
  tqcore::CTypedBufferReader<int64_t> reader(buf);
  ASSERT_FALSE(reader.elementAt(1).isError());
  EXPECT_EQ(8, *reader.elementAt(1).get());
  // Past the end, and offsets that would wrap: all outside the buffer.
  for (uint64_t i : {uint64_t(2), uint64_t(3), UINT64_MAX / 8 + 1, UINT64_MAX / 8, UINT64_MAX}) {
    auto exp = reader.elementAt(i);
    ASSERT_TRUE(exp.isError()) << i;
    EXPECT_NE(std::string::npos, std::string(exp.error().message()).find("E=Buffer overflow")) << i;
  }
}
