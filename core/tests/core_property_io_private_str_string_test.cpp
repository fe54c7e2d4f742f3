#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_property_io_private_str_string.h"
#include "core_type_system.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqcore::CTypes;

// Sets one property from its text form and gives back the text it is written as.
std::string RoundText(const std::string& type, const std::string& text, const std::string& sep = ",") {
  CProperties pro;
  auto exp = pro.setPropertyFromDescriptor("k", type, text, sep);
  if (exp.isError()) return std::string("ERROR: ") + exp.error().messageOnly();
  return pro.stringOf("k", 0);
}

// The text is refused with this message and nothing is stored.
void ExpectRefused(const char* type, const char* text, const char* message) {
  CProperties pro;
  auto exp = pro.setPropertyFromDescriptor("k", type, text, ",");
  ASSERT_TRUE(exp.isError()) << type << " " << text;
  EXPECT_STREQ(message, exp.error().messageOnly()) << type << " " << text;
  EXPECT_FALSE(pro.contains("k"));
}

TEST(PropertyStringIO, ScalarTextsReadAndWritten) {
  struct Case {
    const char* type;
    const char* text;
    const char* written;
  } cases[] = {
      {"int8", "200", "-56"},
      {"int8", "-5", "-5"},
      {"uint8", "-1", "255"},
      {"uint8", "300", "44"},
      {"uint8", "200", "200"},
      {"int16", "70000", "4464"},
      {"int32", "3000000000", "2147483647"},
      {"int32", " 42abc", "42"},
      {"int32", "0x1A", "0"},
      {"uint32", "4294967296", "4294967295"},
      {"uint32", "-1", "4294967295"},
      {"int64", "-9223372036854775808", "-9223372036854775808"},
      {"uint64", "18446744073709551615", "18446744073709551615"},
      {"size_t", "7", "7"},
      {"bool", "yes", "NO"},
      {"bool", "True", "NO"},
      {"bool", "", "NO"},
      {"bool", "YES", "YES"},
      {"bool", "TRUE", "YES"},
      {"bool", "true", "YES"},
      {"bool", "1", "YES"},
      {"string", "  spaced, a=b  ", "  spaced, a=b  "},
      {"path", "C:\\data", "C:\\data"},
      {"float32", "1.5", "1.5000000000000000000000000000000000000000"},
      {"float32", "0.1", "0.1000000014901161193847656250000000000000"},
      {"float64", "0.1", "0.1000000000000000055511151231257827021182"},
      {"float64", "1e21", "1000000000000000000000.0000000000000000000000000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, RoundText(c.type, c.text)) << c.type << " " << c.text;
}

TEST(PropertyStringIO, BuffersAsHexadecimalText) {
  EXPECT_EQ("00ab10", RoundText("buffer", "00AB10"));
  EXPECT_EQ("ff", RoundText("buffer", "fF"));
  struct Case {
    const char* text;
    const char* message;
  } refused[] = {{"", "Empty buffer"}, {"ABC", "Odd number of hexadecimal digits"}, {"zz", "Text is not hexadecimal"}};
  for (const auto& c : refused) ExpectRefused("buffer", c.text, c.message);
}

TEST(PropertyStringIO, RefusedTexts) {
  struct Case {
    const char* type;
    const char* text;
    const char* message;
  } cases[] = {
      {"int32", "abc", "abc"},
      {"int32", "", "Empty text is not a number"},
      {"float64", "x1", "x1"},
      {"nope", "1", "property-string-io [k=k;t=nope] not found"},
      {"properties", "1", "property-string-io [k=k;t=properties] not found"},
      {"vector<bool>", "[1]", "property-string-io [k=k;t=vector<bool>] not found"},
  };
  for (const auto& c : cases) ExpectRefused(c.type, c.text, c.message);
}

TEST(PropertyStringIO, ToStringOfMissingKeyLeavesOutput) {
  CProperties pro;
  std::string out = "unchanged";
  auto exp = CTypes::PropertyStringIO(5)->tostring(pro, "zz", "", out);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("No property [zz]", exp.error().messageOnly());
  EXPECT_EQ("unchanged", out);
}

TEST(PropertyStringIO, FromStringReplacesAnotherType) {
  CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::string>(pro, "k", "text").isError());
  ASSERT_FALSE(pro.setPropertyFromDescriptor("k", "int16", "5", ",").isError());
  EXPECT_EQ(7u, pro.typeFor("k").get());
}

template <typename F>
void ExpectExactRoundTrip(const char* type, F value) {
  CProperties pro;
  ASSERT_FALSE(tqcore::PSet<F>(pro, "k", value).isError());
  const std::string text = pro.stringOf("k", 0);
  CProperties back;
  auto exp = back.setPropertyFromDescriptor("k", type, text, ",");
  ASSERT_FALSE(exp.isError()) << text;
  const F got = tqcore::PGet<F>(back, "k", F(42), nullptr);
  if (std::isnan(value)) {
    EXPECT_TRUE(std::isnan(got)) << text;
  } else {
    EXPECT_EQ(0, std::memcmp(&value, &got, sizeof(F))) << type << " " << text;
  }
}

TEST(PropertyStringIO, FloatingPointReadsBackAsTheSameNumber) {
  const double doubles[] = {0.0,    -0.0,   0.1,     1.0 / 3.0, 123.456, 1e21,
                            1e22,   1e62,   1e63,    1e300,     -1e300,  1e-300,
                            1e-40,  1e-41,  5e-324,  std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double d : doubles) ExpectExactRoundTrip<double>("float64", d);
  const float floats[] = {0.1f, 1.5f, 3.4e38f, 1e-38f, 1.4e-45f, -7.25f, 1e20f};
  for (float f : floats) ExpectExactRoundTrip<float>("float32", f);
}

TEST(PropertyStringIO, FloatTextKeepsFortyDecimalsWhereExact) {
  EXPECT_EQ("0.1000000000000000055511151231257827021182", tqcore::FloatText(0.1, 40, true));
  // 1e22 loses its last decimal to the 63-character cut and still reads back: kept.
  const std::string t22 = tqcore::FloatText(1e22, 40, true);
  EXPECT_EQ(63u, t22.size());
  EXPECT_EQ("10000000000000000000000.", t22.substr(0, 24));
  // Beyond that the fixed text would change the number: the exact short form is written.
  EXPECT_EQ("1e+300", tqcore::FloatText(1e300, 40, true));
  EXPECT_EQ("1e-300", tqcore::FloatText(1e-300, 40, true));
  EXPECT_EQ("2", tqcore::FloatText(1.75, 0, false));
}

TEST(PropertyStringIOVector, ReadWithComma) {
  struct Case {
    const char* type;
    const char* text;
    const char* written;  // as stringOf with precision 0 and ", "
  } cases[] = {
      {"vector<int32>", "[1, 2, 3]", "[1, 2, 3]"},
      {"vector<int32>", "[1,2,]", "[1, 2]"},
      {"vector<int32>", "[]", "[]"},  // an empty list reads back as one
      {"vector<string>", "[]", "[]"},
      {"vector<int32>", "[1;2]", "[1]"},
      {"vector<uint8>", "[300]", "[44]"},
      {"vector<size_t>", "[5,6]", "[5, 6]"},
      {"vector<string>", "[a, b c]", "[a,  b c]"},
      {"vector<string>", "[,1]", "[, 1]"},
      {"vector<string>", "[ ]", "[ ]"},
      {"vector<string>", "[[1],[2]]", "[[1], [2]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, RoundText(c.type, c.text)) << c.type << " " << c.text;

  struct Refused {
    const char* type;
    const char* text;
    const char* message;
  } refused[] = {
      {"vector<int32>", "[1,,2]", "Empty text is not a number"},
      {"vector<int32>", "[ ]", " "},
      {"vector<int32>", " [1]", "Not a vector"},
      {"vector<int32>", "[1] ", "Not a vector"},
      {"vector<int32>", "[1,\n2]", "Not a vector"},
  };
  for (const auto& c : refused) ExpectRefused(c.type, c.text, c.message);
}

TEST(PropertyStringIOVector, WrittenForms) {
  CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::vector<int32_t>>(pro, "i", {1, 2, 3}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<double>>(pro, "d", {0.5, 2}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<double>>(pro, "r", {1.75, -3}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<double>>(pro, "p", {1.5, 2.25}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<float>>(pro, "f", {0.1f}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<uint8_t>>(pro, "u", {65, 66}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<std::string>>(pro, "s", {"a", "b c"}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<double>>(pro, "x", {1e300, 1e-300}).isError());
  EXPECT_EQ("[1, 2, 3]", pro.stringOf("i", 2, 18u, ", "));
  EXPECT_EQ("[0.500000000000000000, 2.000000000000000000]", pro.stringOf("d", 2, 18u, ", "));
  EXPECT_EQ("[2, -3]", pro.stringOf("r", 2, 0u, ", "));
  EXPECT_EQ("[1.50; 2.25]", pro.stringOf("p", 2, 2u, "; "));
  EXPECT_EQ("[0.100000001490116119]", pro.stringOf("f", 2, 18u, ", "));
  EXPECT_EQ("[65, 66]", pro.stringOf("u", 2, 0u, ", "));
  EXPECT_EQ("[a, b c]", pro.stringOf("s", 2, 0u, ", "));
  // At the saving precision values that 18 decimals would lose are written exactly.
  EXPECT_EQ("[1e+300, 1e-300]", pro.stringOf("x", 2, 18u, ", "));
}

TEST(PropertyStringIOVector, BadOptionsAreReported) {
  CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::vector<int32_t>>(pro, "i", {1}).isError());
  tqcore::CAbstractPropertyStringIO* pConv = CTypes::PropertyStringIO(20);
  ASSERT_NE(nullptr, pConv);
  std::string out = "unchanged";
  EXPECT_REPORT_COND(pConv->tostring(pro, "i", "t___#___7", out), "Invalid option size", "vopt.size() < 3");
  EXPECT_REPORT_COND(pConv->tostring(pro, "i", "t___#___7___#___", out), "Invalid option size", "vopt.size() < 3");
  {
    tqtest::CReturningHandler returning;
    auto exp = pConv->tostring(pro, "i", "t___#___x___#___, ", out);
    EXPECT_TRUE(exp.isError());
    exp.error();
    ASSERT_FALSE(tqtest::Reports().empty());
    EXPECT_EQ("exp.isError()", tqtest::Reports().back().condition);
  }
  EXPECT_EQ("unchanged", out);
  ASSERT_FALSE(pConv->tostring(pro, "i", "t___#___2___#___, ___#___extra", out).isError());
  EXPECT_EQ("[1]", out);
}

// A set holding an empty list saves as text and loads back with the empty list.
TEST(PropertyStringIOVector, EmptyListSurvivesSaveAndLoad) {
  CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::vector<double>>(pro, "e", {}).isError());
  ASSERT_FALSE(tqcore::PSet<std::vector<int32_t>>(pro, "i", {4}).isError());
  const std::string path = tqtest::TempDir() + "/empty.txt";
  auto saved = CProperties::Save(pro, path, true);
  ASSERT_FALSE(saved.isError()) << saved.error().messageOnly();
  EXPECT_NE(std::string::npos, tqtest::ReadFile(path).find("e:vector<float64>=[]\n"));
  auto loaded = CProperties::Load(path);
  ASSERT_FALSE(loaded.isError());
  EXPECT_EQ(26u, loaded.get().typeFor("e").get());
  EXPECT_EQ("[]", loaded.get().stringOf("e", 0));
}

}  // namespace
