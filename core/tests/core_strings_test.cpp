#include "core_strings.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_strings_from.h"
#include "core_strings_to.h"
#include "tq_test.h"

using Pieces = std::vector<std::string>;

namespace {

// The described walk, done with the standard token iterator: the reference for split.
Pieces RegexSplit(const std::string& text, const std::string& pattern) {
  Pieces out = tqtest::RegexSplit(text, pattern);
  if (out.empty()) out.push_back(text);
  return out;
}

TEST(Split, Table) {
  struct Case {
    std::string text, separator;
    Pieces expected;
  } cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},
      {"abc", ",", {"abc"}},
      {"", ",", {""}},
      {",", ",", {""}},
      {"a\\b\\c", "\\", {"a", "b", "c"}},
      {"1.5", ".", {"", "", ""}},
      {"1.5", "\\.", {"1", "5"}},
      {"a=b=c", "=", {"a", "b", "c"}},
      {"640x480", "x", {"640", "480"}},
      {"2020-01-02", "-", {"2020", "01", "02"}},
      {"a::b:::c", "::", {"a", "b", ":c"}},
      {"a1b22c", "[0-9]+", {"a", "b", "c"}},
      {"a, b,c", ", ?", {"a", "b", "c"}},
      {"x|y", "\\|", {"x", "y"}},
      {"a(b", "(", {"a", "b"}},  // not a regular expression: taken literally
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, tqcore::split(c.text, c.separator)) << c.text << " / " << c.separator;
}

// The literal fast path gives what the regular-expression engine gives.
TEST(Split, LiteralPathAgreesWithRegex) {
  const char* texts[] = {"", ",", ",,", "a", "a,", ",a", "a,,b,", "ab,cd,,ef,,,", "..", "a.b.", "x;;y;"};
  const char* seps[] = {",", ",,", "\\.", ";", ";;", "ab", "\\,"};
  for (const char* t : texts)
    for (const char* s : seps) EXPECT_EQ(RegexSplit(t, s), tqcore::split(t, s)) << t << " / " << s;
}

TEST(Join, Table) {
  EXPECT_EQ("a, b, c", tqcore::join({"a", "b", "c"}, ", "));
  EXPECT_EQ("abc", tqcore::join({"a", "b", "c"}, ""));
  EXPECT_EQ("", tqcore::join({}, ","));
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(withZero, tqcore::join({withZero}, ","));
  EXPECT_EQ("a,c", tqcore::join({withZero, "c"}, ","));
  EXPECT_EQ(",x", tqcore::join({"", "x"}, ","));
  EXPECT_EQ("a-b", tqcore::join({"a", "b"}, std::string("-\0+", 3)));
}

TEST(Trim, Table) {
  EXPECT_EQ("x", tqcore::ltrim("\t\nx"));
  EXPECT_EQ("x ", tqcore::ltrim(" x "));
  EXPECT_EQ("x", tqcore::rtrim("x\r\n"));
  EXPECT_EQ("", tqcore::trim("   "));
  EXPECT_EQ("a b", tqcore::trim("\v\f a b \t"));
  const std::string zeroEdge("\0x\0", 3);
  EXPECT_EQ(zeroEdge, tqcore::trim(zeroEdge));
  EXPECT_EQ("\xA0x", tqcore::trim("\xA0x "));
}

TEST(ToString, Scalars) {
  EXPECT_EQ("42", tqcore::ToString<int>(42, 0));
  EXPECT_EQ("00042", tqcore::ToString<int>(42, 2, 0, "05"));
  EXPECT_EQ("+7", tqcore::ToString<int>(7, 2, 123u, "+"));
  EXPECT_EQ("3", tqcore::ToString<double>(2.71828, 0));
  EXPECT_EQ("2.72", tqcore::ToString<double>(2.71828, 1, 2u));
  EXPECT_EQ("0.5", tqcore::ToString<float>(0.5f, 1, 1u));
  EXPECT_EQ("200", tqcore::ToString<unsigned char>(200));
  EXPECT_EQ("-5", tqcore::ToString<signed char>(-5));
  EXPECT_EQ("65535", tqcore::ToString<unsigned short>(65535));
  EXPECT_EQ("-9223372036854775808", tqcore::ToString<int64_t>(INT64_MIN));
  EXPECT_EQ("18446744073709551615", tqcore::ToString<uint64_t>(UINT64_MAX));
  EXPECT_EQ("-1", tqcore::ToString<long long>(-1LL));
  EXPECT_EQ("NO", tqcore::ToString<bool>(false));
  EXPECT_EQ("YES", tqcore::ToString<bool>(true));
  EXPECT_EQ("a b", tqcore::ToString<std::string>("a b"));
}

TEST(ToString, LongNumbersAreNeverCut) {
  const std::string big = tqcore::ToString<double>(1e300, 0);
  EXPECT_EQ(301u, big.size());
  EXPECT_EQ(1e300, std::strtod(big.c_str(), nullptr));
  const std::string tiny = tqcore::ToString<double>(-1e300, 1, 18u);
  EXPECT_EQ(1u + 301u + 1u + 18u, tiny.size());
  EXPECT_EQ(310u, tqcore::ToString<double>(-1.7976931348623157e308, 0).size());
  EXPECT_EQ(std::string(70, ' ') + "7", tqcore::ToString<int>(7, 2, 0u, "71"));
  EXPECT_EQ("0.000000000000000000000000000000000000000001",
            tqcore::ToString<double>(1e-42, 1, 42u));
}

// Flags are part of a printf format: anything but flags, width and precision is ignored.
TEST(ToString, FormatDirectivesInFlagsAreIgnored) {
  EXPECT_EQ("5", tqcore::ToString<int>(5, 2, 0u, "s%s%n"));
  EXPECT_EQ("5", tqcore::ToString<int>(5, 2, 0u, "'"));
  EXPECT_EQ("5", tqcore::ToString<int>(5, 2, 0u, static_cast<const char*>(nullptr)));
  EXPECT_EQ("005", tqcore::ToString<int>(5, 2, 0u, ".3"));
  EXPECT_EQ("5   |", tqcore::ToString<int>(5, 2, 0u, "-4") + "|");
}

TEST(ToString, Vectors) {
  EXPECT_EQ("[1.500,2.000]", tqcore::ToString<std::vector<double>>({1.5, 2}));
  EXPECT_EQ("[1.5,2.0]", tqcore::ToString<std::vector<float>>({1.5f, 2.0f}, 1, 1u));
  EXPECT_EQ("[1,2,3]", tqcore::ToString<std::vector<int>>({1, 2, 3}));
  EXPECT_EQ("[1; 2; 3]", tqcore::ToString<std::vector<int>>({1, 2, 3}, 3, 0u, "", "; "));
  EXPECT_EQ("[1,2,3]", tqcore::ToString<std::vector<int>>({1, 2, 3}, 4, 0u, "", "; ", "x"));
  EXPECT_EQ("[1,2,3]", tqcore::ToString<std::vector<int>>({1, 2, 3}, 3, 0u, "", static_cast<const char*>(nullptr)));
  EXPECT_EQ("[01,02]", tqcore::ToString<std::vector<uint8_t>>({1, 2}, 2, 0u, "02"));
  EXPECT_EQ("[\"a\",\"b\"]", tqcore::ToString<std::vector<std::string>>({"a", "b"}));
  EXPECT_EQ("[YES,NO]", tqcore::ToString<std::vector<bool>>({true, false}));
  EXPECT_EQ("[]", tqcore::ToString<std::vector<int>>({}));
  EXPECT_EQ("[-1]", tqcore::ToString<std::vector<int64_t>>({-1}));
}

TEST(FromString, NumbersAgreeWithCLibrary) {
  EXPECT_EQ(-7, tqcore::FromString<int>(" -7").get());
  EXPECT_EQ(31, tqcore::FromString<int>("0x1F", 1, 16u).get());
  EXPECT_EQ(0, tqcore::FromString<int>("0x1F", 1, 10u).get());
  EXPECT_EQ(31, tqcore::FromString<int>("0x1F", 1, 0u).get());
  EXPECT_EQ(12, tqcore::FromString<int>("12abc").get());
  EXPECT_EQ(uint32_t(std::strtoul("-1", nullptr, 10)), tqcore::FromString<unsigned int>("-1").get());
  EXPECT_EQ(255, tqcore::FromString<unsigned char>("-1").get());
  EXPECT_EQ(44, tqcore::FromString<unsigned char>("300").get());
  EXPECT_EQ(uint8_t(std::strtoul("300", nullptr, 10)), tqcore::FromString<uint8_t>("300").get());
  EXPECT_EQ(-56, tqcore::FromString<signed char>("200").get());
  EXPECT_EQ(int16_t(70000 & 0xFFFF), tqcore::FromString<short>("70000").get());
  EXPECT_EQ(255, tqcore::FromString<int>("ff", 1, 16u).get());
  EXPECT_EQ(std::strtoll("-9000000000", nullptr, 10), tqcore::FromString<int64_t>("-9000000000").get());
  EXPECT_EQ(std::strtoull("18446744073709551615", nullptr, 10), tqcore::FromString<uint64_t>("18446744073709551615").get());
  EXPECT_EQ(2147483647, tqcore::FromString<int>("3000000000").get());
  EXPECT_DOUBLE_EQ(1.25, tqcore::FromString<double>("1.25", 1, 16u).get());
  EXPECT_FLOAT_EQ(-3.5f, tqcore::FromString<float>(" -3.5").get());
  for (const char* bad : {"abc", "ff"}) {
    auto r = tqcore::FromString<int>(bad);
    ASSERT_TRUE(r.isError()) << bad;
    EXPECT_STREQ(bad, r.error().messageOnly());
  }
  auto rd = tqcore::FromString<double>("abc");
  ASSERT_TRUE(rd.isError());
  EXPECT_STREQ("abc", rd.error().messageOnly());
}

TEST(FromString, InvalidBasesAreErrors) {
  for (unsigned base : {1u, 37u, 100u}) {
    auto r = tqcore::FromString<int>("123", 1, base);
    ASSERT_TRUE(r.isError()) << base;
    EXPECT_STREQ("Invalid number base", r.error().messageOnly());
    auto u = tqcore::FromString<uint64_t>("123", 1, base);
    ASSERT_TRUE(u.isError()) << base;
    EXPECT_STREQ("Invalid number base", u.error().messageOnly());
  }
  EXPECT_EQ(1371, tqcore::FromString<int>("123", 1, 36u).get());
  EXPECT_EQ(1, tqcore::FromString<int>("1", 1, 2u).get());
}

TEST(FromString, BoolStringAndLists) {
  for (const char* t : {"YES", "TRUE", "true", "1"}) EXPECT_TRUE(tqcore::FromString<bool>(t).get()) << t;
  for (const char* t : {"Yes", "True", "yes", "0", "", "YES "}) EXPECT_FALSE(tqcore::FromString<bool>(t).get()) << t;
  EXPECT_EQ(" x ", tqcore::FromString<std::string>(" x ").get());
  using V = std::vector<std::string>;
  EXPECT_EQ((V{"a", "b"}), tqcore::FromString<V>("[a,b]").get());
  EXPECT_EQ((V{"a", " b"}), tqcore::FromString<V>("[a, b]").get());
  EXPECT_EQ(V{}, tqcore::FromString<V>("[]").get());
  EXPECT_EQ(V{}, tqcore::FromString<V>(" [a]").get());
  EXPECT_EQ(V{}, tqcore::FromString<V>("[a\nb]").get());
  EXPECT_EQ((V{"[a", "b]"}), tqcore::FromString<V>("[[a,b]]").get());
  EXPECT_EQ((V{"\"a\"", "\"b\""}), tqcore::FromString<V>(tqcore::ToString<V>({"a", "b"})).get());
}

TEST(ToFromString, DoublesRoundTripWithEnoughDigits) {
  for (double v : {0.1, -2.5, 1234567.125, 3.0e-5}) {
    const std::string text = tqcore::ToString<double>(v, 1, 17u);
    EXPECT_NEAR(v, tqcore::FromString<double>(text).get(), std::fabs(v) * 1e-15) << text;
  }
}

}  // namespace
