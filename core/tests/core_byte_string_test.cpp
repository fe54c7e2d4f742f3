#include "core_byte_string.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tq_test.h"

using tqcore::CByteString;

namespace {

// strtol/strtoul/strtoll/strtoull are the oracle; a 32-bit result is the reading of a 32-bit
// long (the values below never overflow 32 bits).
TEST(CByteStringConvert, AgreesWithCLibrary) {
  struct Case {
    const char* text;
    unsigned base;
  } cases[] = {{" -7", 10}, {"0x1F", 16}, {"0x1F", 10}, {"12abc", 10}, {"-1", 10}, {"300", 10},
               {"ff", 16},  {"0x1F", 0},  {"017", 0},   {"+42", 10},  {"\t\n 9", 10}, {"z", 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto i32 = CByteString::CStringToInt32(c.text, c.base);
    auto u32 = CByteString::CStringToUInt32(c.text, c.base);
    auto i64 = CByteString::CStringToInt64(c.text, c.base);
    auto u64 = CByteString::CStringToUInt64(c.text, c.base);
    ASSERT_FALSE(i32.isError());
    EXPECT_EQ(int32_t(std::strtol(c.text, nullptr, int(c.base))), i32.get());
    EXPECT_EQ(uint32_t(std::strtoul(c.text, nullptr, int(c.base))), u32.get());
    EXPECT_EQ(int64_t(std::strtoll(c.text, nullptr, int(c.base))), i64.get());
    EXPECT_EQ(uint64_t(std::strtoull(c.text, nullptr, int(c.base))), u64.get());
  }
  EXPECT_EQ(-7, CByteString::CStringToInt32(" -7", 10).get());
  EXPECT_EQ(31, CByteString::CStringToInt32("0x1F", 16).get());
  EXPECT_EQ(0, CByteString::CStringToInt32("0x1F", 10).get());
  EXPECT_EQ(12, CByteString::CStringToInt32("12abc", 10).get());
  EXPECT_EQ(4294967295u, CByteString::CStringToUInt32("-1", 10).get());
}

TEST(CByteStringConvert, NoDigitIsAnErrorHoldingTheText) {
  // An empty text says what failed instead of giving an empty message.
  for (const char* text : {"abc", "", "  ", "-", "ff"}) {
    SCOPED_TRACE(text);
    const char* message = *text ? text : "Empty text is not a number";
    auto i32 = CByteString::CStringToInt32(text, 10);
    ASSERT_TRUE(i32.isError());
    EXPECT_STREQ(message, i32.error().messageOnly());
    auto u64 = CByteString::CStringToUInt64(text, 10);
    ASSERT_TRUE(u64.isError());
    EXPECT_STREQ(message, u64.error().messageOnly());
  }
  auto d = CByteString::CStringToReal64("x1.5");
  ASSERT_TRUE(d.isError());
  EXPECT_STREQ("x1.5", d.error().messageOnly());
}

// 32-bit forms behave like a 32-bit long: saturation at the 32-bit limits, wrap of a
// negative text within 32 bits.
TEST(CByteStringConvert, ThirtyTwoBitSaturationAndWrap) {
  EXPECT_EQ(INT32_MAX, CByteString::CStringToInt32("3000000000", 10).get());
  EXPECT_EQ(INT32_MIN, CByteString::CStringToInt32("-3000000000", 10).get());
  EXPECT_EQ(UINT32_MAX, CByteString::CStringToUInt32("4294967296", 10).get());
  EXPECT_EQ(UINT32_MAX, CByteString::CStringToUInt32("-4294967296", 10).get());
  EXPECT_EQ(1u, CByteString::CStringToUInt32("-4294967295", 10).get());
  EXPECT_EQ(INT64_MAX, CByteString::CStringToInt64("99999999999999999999", 10).get());
  EXPECT_EQ(UINT64_MAX, CByteString::CStringToUInt64("-1", 10).get());
}

TEST(CByteStringConvert, Reals) {
  EXPECT_DOUBLE_EQ(1.5, CByteString::CStringToReal64(" 1.5e0xyz").get());
  EXPECT_FLOAT_EQ(-0.25f, CByteString::CStringToReal32("-0.25").get());
  EXPECT_DOUBLE_EQ(255.0, CByteString::CStringToReal64("0xff").get());
  EXPECT_TRUE(std::isinf(CByteString::CStringToReal64("1e999").get()));
}

TEST(CByteStringConvert, NullIsABugReport) {
  EXPECT_REPORT_COND((void)CByteString::CStringToInt32(nullptr, 10), "Cannot convert NULL strings", "nullptr == pIn");
  EXPECT_REPORT((void)CByteString::CStringToReal64(nullptr), "Cannot convert NULL strings");
}

TEST(CByteString, LengthNeverReadsPastLimitOrZero) {
  const std::string s20(20, 'x');
  EXPECT_EQ(5u, CByteString::Length(s20.c_str(), 5));
  EXPECT_EQ(20u, CByteString::Length(s20.c_str(), -1));
  EXPECT_EQ(20u, CByteString::Length(s20.c_str()));
  EXPECT_EQ(0u, CByteString::Length(nullptr, 10));
  EXPECT_EQ(0u, CByteString::Length(s20.c_str(), 0));
  // A string ending right before an unreadable page: the scan must stop at the zero byte,
  // and a limit must stop it before the end of the readable memory.
  const long page = sysconf(_SC_PAGESIZE);
  char* mem = static_cast<char*>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, mem);
  ASSERT_EQ(0, mprotect(mem + page, size_t(page), PROT_NONE));
  for (int len : {0, 1, 3, 15, 16, 17, 33}) {
    char* s = mem + page - len - 1;
    std::memset(s, 'a', size_t(len));
    s[len] = '\0';
    EXPECT_EQ(uint64_t(len), CByteString::Length(s)) << len;
    EXPECT_EQ(uint64_t(len), CByteString::Length(s, len + 1000000)) << len;
    char* t = mem + page - len;  // no terminator before the guard page
    std::memset(t, 'b', size_t(len));
    EXPECT_EQ(uint64_t(len), CByteString::Length(t, len)) << len;
  }
  munmap(mem, size_t(page) * 2);
}

TEST(CByteString, CompareAndReplaceAndLTrim) {
  EXPECT_LT(CByteString::Compare("abc", "abd"), 0);
  EXPECT_LT(CByteString::Compare("abc", 1, "abd", 99), 0);
  EXPECT_EQ(0, CByteString::Compare("abc", 0, "abc", 7));
  EXPECT_REPORT_COND((void)CByteString::Compare(nullptr, 0, "a", 1), "Cannot compare NULL strings", "nullptr == pA");
  EXPECT_REPORT_COND((void)CByteString::Compare("a", 1, nullptr, 0), "Cannot compare NULL strings", "nullptr == pB");

  char text[] = "a-b-c";
  EXPECT_EQ(2u, CByteString::Replace(text, 0, '-', '+'));
  EXPECT_STREQ("a+b+c", text);
  EXPECT_EQ(1u, CByteString::Replace(text, 2, '+', '*'));
  EXPECT_STREQ("a*b+c", text);
  char empty[] = "";
  EXPECT_EQ(0u, CByteString::Replace(empty, 0, 'a', 'b'));
  EXPECT_REPORT_COND((void)CByteString::Replace(nullptr, 0, 'a', 'b'), "Input string pointer is NULL", "nullptr == pSrc");

  const char* src = "  x ";
  uint64_t remaining = 99;
  EXPECT_EQ(src + 2, CByteString::LTrim(src, 0, &remaining));
  EXPECT_EQ(2u, remaining);
  remaining = 99;
  EXPECT_EQ(nullptr, CByteString::LTrim("", 0, &remaining));
  EXPECT_EQ(99u, remaining);
  EXPECT_EQ(src + 2, CByteString::LTrim(src, 2, &remaining));
  EXPECT_EQ(0u, remaining);

  char dst[4] = "abc";
  CByteString::LightClear(dst, sizeof(dst));
  EXPECT_EQ('\0', dst[0]);
  EXPECT_EQ('b', dst[1]);
  EXPECT_REPORT_COND(CByteString::LightClear(nullptr, 4), "Destination cannot be NULL", "nullptr == pDst");
  EXPECT_REPORT_COND(CByteString::LightClear(dst, 0), "Destination size should not be 0", "0 == szDstSize");
}

TEST(StdStringHelpers, BeginsEndsRemoveReplace) {
  EXPECT_TRUE(tqcore::StringBeginsWith("Hello", "he", 1));
  EXPECT_FALSE(tqcore::StringBeginsWith("Hello", "he", 0));
  EXPECT_TRUE(tqcore::StringBeginsWith("Hello", "He", 0));
  EXPECT_FALSE(tqcore::StringBeginsWith("Hello", "", 0));
  EXPECT_FALSE(tqcore::StringBeginsWith("", "", 0));
  EXPECT_FALSE(tqcore::StringBeginsWith("He", "Hello", 0));
  EXPECT_FALSE(tqcore::StringEndsWith("a", "ba", 0));
  EXPECT_TRUE(tqcore::StringEndsWith("file.TIF", ".tif", 1));
  EXPECT_FALSE(tqcore::StringEndsWith("file.TIF", ".tif", 0));
  EXPECT_FALSE(tqcore::StringEndsWith("x", "", 1));
  EXPECT_EQ("", tqcore::SubStringRemove("aabb", "ab"));
  EXPECT_EQ("aabb", tqcore::SubStringRemove("aabb", ""));
  EXPECT_EQ("xy", tqcore::SubStringRemove("xaby", "ab"));
  EXPECT_EQ("aaaaaa", tqcore::SubStringReplace("aaa", "a", "aa"));
  EXPECT_EQ("aaa", tqcore::SubStringReplace("aaa", "", "b"));
  EXPECT_EQ("x-y-z", tqcore::SubStringReplace("x, y, z", ", ", "-"));
}

// Bitwise CRC-32C reference (reflected Castagnoli polynomial, no inversion).
uint32_t ReferenceCrc32c(uint32_t crc, const std::string& s) {
  for (unsigned char b : s) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
  }
  return crc;
}

TEST(SStringHash, MatchesCrc32cFromTheFixedStart) {
  tqcore::SStringHash h;
  EXPECT_EQ(0xCAC0DEEA1234AFF0ull, h(std::string()));
  std::string s;
  for (int len = 1; len <= 40; ++len) {
    s.push_back(char('A' + len * 7 % 26));
    EXPECT_EQ(uint64_t(ReferenceCrc32c(0x1234AFF0u, s)), h(s)) << len;
  }
  EXPECT_LT(h("key"), 1ull << 32);
}

}  // namespace

#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_const_text.h"

namespace {

std::string TextOf(const tqcore::CBuffer& b) {
  return std::string(static_cast<const char*>(static_cast<const void*>(tqcore::CConstText(b).cstring())));
}

TEST(CByteStringBuffers, CompactFilterTrim) {
  tqcore::CAutoBuffer<16> out;
  EXPECT_EQ(5u, CByteString::Compact(out, "a,,,b,,c", 0, ','));
  EXPECT_EQ("a,b,c", TextOf(out));
  EXPECT_EQ(0u, CByteString::Compact(out, "", 0, ','));

  tqcore::CAutoBuffer<16> filtered;
  EXPECT_EQ(3u, CByteString::Filter(filtered, "a b  c", 0, " "));
  EXPECT_EQ("abc", TextOf(filtered));
  EXPECT_EQ(5u, CByteString::Filter(filtered, "x-y", 0, "-"));  // appended after the content
  EXPECT_EQ(0u, CByteString::Filter(filtered, "x", 0, ""));
  tqcore::CBuffer nil;
  EXPECT_EQ(0u, CByteString::Filter(nil, "x", 0, "y"));
  EXPECT_EQ(0u, CByteString::Filter(filtered, nil, "y"));
  tqcore::CAutoBuffer<16> in;
  std::memcpy(const_cast<char*>(tqcore::CConstText(in).cstring()), "q.r", 4);
  tqcore::CAutoBuffer<16> fromBuffer;
  EXPECT_EQ(2u, CByteString::Filter(fromBuffer, in, "."));

  tqcore::CAutoBuffer<16> r;
  EXPECT_EQ(2u, CByteString::RTrim(r, "ab  ", 0));
  EXPECT_EQ("ab", TextOf(r));
  EXPECT_EQ(0u, CByteString::RTrim(r, "   ", 0));  // all white space trims to empty
  EXPECT_EQ("", TextOf(r));

  tqcore::CAutoBuffer<16> t;
  EXPECT_EQ(2u, CByteString::Trim(t, "  ab  ", 0));
  EXPECT_EQ("ab", TextOf(t));
  EXPECT_EQ(0u, CByteString::Trim(t, "   ", 0));
  EXPECT_EQ("ab", TextOf(t));  // left as it was
  EXPECT_EQ(3u, CByteString::Trim(t, "\t\r\nx y\n", 0));
  EXPECT_EQ("x y", TextOf(t));
}

template <typename Fn>
void ExpectWriterReport(Fn fn, const char* fragment) {
  try {
    fn();
    ADD_FAILURE() << "no report";
  } catch (const tqtest::CReportException& e) {
    EXPECT_EQ("exp.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find(fragment)) << e.report.message;
  }
}

TEST(CByteStringBuffers, OverrunsAreReported) {
  tqcore::CAutoBuffer<4> small;
  ExpectWriterReport([&] { CByteString::RTrim(small, "abcdef", 0); }, "Request outside boundaries");
  tqcore::CAutoBuffer<4> c;
  // Compacted text of exactly the capacity fits; one more character is a report.
  EXPECT_NO_REPORT(CByteString::Compact(c, "a,,bc", 0, ','));
  EXPECT_EQ(4u, c.countInBytes());
  ExpectWriterReport([&] { CByteString::Compact(c, "a,b,c", 0, ','); }, "Request outside boundaries");
  EXPECT_REPORT_COND(CByteString::Compact(c, nullptr, 0, ','), "Input string pointer is NULL", "nullptr == pSrc");
  EXPECT_REPORT_COND(CByteString::Filter(c, nullptr, 0, "x"), "Input pointer is NULL", "nullptr == pSrc");
  EXPECT_REPORT_COND(CByteString::Filter(c, "a", 0, nullptr), "List pointer is NULL", "nullptr == pRemoveList");
}

TEST(CByteStringBuffers, CopyClearSet) {
  char dst[8] = "zzzzzzz";
  CByteString::Copy(dst, sizeof(dst), "abc", 3);
  EXPECT_EQ(0, std::memcmp(dst, "abczzzz", 7));
  CByteString::Set(dst, 'q', 2);
  EXPECT_EQ(0, std::memcmp(dst, "qqczzzz", 7));
  CByteString::Clear(dst, 8);
  EXPECT_EQ(0u, CByteString::Length(dst));
}

}  // namespace
