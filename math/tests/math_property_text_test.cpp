// Math vectors and lists of them in the text form of property sets: the readers, the
// writers, and property files that hold them.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqcore::PGet;
using tqcore::PSet;
using tqmath::Vec;

template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
template <typename T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

std::vector<unsigned char> Stored(const CProperties& p, const std::string& key) {
  auto [tid, pBlock, size] = tqcore::CPropertyAccessHelper::get(p, key);
  const auto* b = static_cast<const unsigned char*>(pBlock);
  std::vector<unsigned char> out(b, b + size);
  out.insert(out.begin(), reinterpret_cast<const unsigned char*>(&tid), reinterpret_cast<const unsigned char*>(&tid) + 4);
  return out;
}

// A set holding one value under "k".
template <typename T>
CProperties With(const T& value) {
  CProperties p;
  EXPECT_FALSE(PSet(p, "k", value).isError());
  return p;
}

TEST(MathVectorText, WrittenForms) {
  const struct {
    CProperties p;
    unsigned int precision;
    const char* separator;
    const char* expected;
  } cases[] = {
      {With(Vec<int, 3>{1, -2, 3}), 6, ", ", "[1, -2, 3]"},
      {With(Vec<double, 2>{0.5, -2}), 3, ";", "[0.500;-2.000]"},
      {With(Vec<float, 4>{1, 2, 3, 4}), 0, " ", "[1 2 3 4]"},
      {With(Vec<float, 2>{0.25f, 1}), 18, ", ", "[0.250000000000000000, 1.000000000000000000]"},
      {With(Vec<short, 2>{-32768, 32767}), 0, ", ", "[-32768, 32767]"},
      {With(Vec<unsigned short, 2>{7, 65535}), 0, ", ", "[7, 65535]"},
      {With(Vec<uint64_t, 3>{0, 1, UINT64_MAX}), 0, ", ", "[0, 1, 18446744073709551615]"},
      {With(Vec<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0, ",", "[0,1,2,3,4,5,6,7,8,9]"},
      // Lists: elements joined by a bare comma, vectors by the separator.
      {With(std::vector<Vec<int, 3>>{{1, 2, 3}, {4, 5, 6}}), 18, ", ", "[[1,2,3], [4,5,6]]"},
      {With(std::vector<Vec<int, 3>>{{1, 2, 3}, {4, 5, 6}}), 0, ";", "[[1,2,3];[4,5,6]]"},
      {With(std::vector<Vec<float, 2>>{{0.5f, 2}}), 3, ", ", "[[0.500,2.000]]"},
      {With(std::vector<Vec<signed char, 2>>{{-128, 127}}), 0, ", ", "[[-128,127]]"},
      {With(std::vector<Vec<unsigned char, 3>>{{255, 0, 1}}), 0, ", ", "[[255,0,1]]"},
      {With(std::vector<Vec<double, 2>>{}), 18, ", ", "[]"},
      // A single vector where a list is asked for, and a one-element list where a vector is.
      {With(Vec<int, 2>{5, 6}), 0, ", ", "[5, 6]"},
      {With(std::vector<Vec<int, 2>>{{5, 6}}), 0, ", ", "[[5,6]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.p.stringOf("k", 2, c.precision, c.separator));
  // Read through the other converter: the list of one vector, the vector of a one-element list.
  std::string out;
  ASSERT_FALSE(tqcore::CTypes::PropertyStringIO(174)
                   ->tostring(With(Vec<int, 2>{5, 6}), "k", "t___#___0___#___, ", out)
                   .isError());
  EXPECT_EQ("[[5,6]]", out);
  ASSERT_FALSE(tqcore::CTypes::PropertyStringIO(126)
                   ->tostring(With(std::vector<Vec<int, 2>>{{5, 6}}), "k", "t___#___0___#___, ", out)
                   .isError());
  EXPECT_EQ("[5, 6]", out);
  // An empty separator needs a further part after it (a trailing empty part is dropped).
  ASSERT_FALSE(tqcore::CTypes::PropertyStringIO(126)
                   ->tostring(With(Vec<int, 2>{1, 2}), "k", "t___#___0___#______#___x", out)
                   .isError());
  EXPECT_EQ("[12]", out);
  EXPECT_REPORT_COND((void)tqcore::CTypes::PropertyStringIO(126)->tostring(With(Vec<int, 2>{1, 2}), "k",
                                                                          "t___#___0___#___", out),
                     "Invalid option size", "vopt.size() < 3");
}

TEST(MathVectorText, MissingKeyLeavesTheOutputAsItWas) {
  CProperties p;
  std::string out = "unchanged";
  auto* io = tqcore::CTypes::PropertyStringIO(126);
  auto r = io->tostring(p, "nope", "t___#___0___#___, ", out);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("No property [nope]", r.error().messageOnly());
  EXPECT_EQ("unchanged", out);
}

// Each text is refused and the set keeps what "k" held before.
TEST(MathVectorText, ReaderErrorsLeaveTheSetUnchanged) {
  const struct {
    const char* type;
    const char* text;
    const char* message;
  } cases[] = {
      {"vector<vec2i>", "", "Empty input"},
      {"vector<vec2i>", " [1,2]", "Not a vector"},
      {"vector<vec2i>", "[1,2] ", "Not a vector"},
      {"vector<vec2i>", "[[1,2],\n[3,4]]", "Not a vector"},
      {"vector<vec2i>", "[[1,,2]]", "Empty text is not a number"},
      {"vector<vec2i>", "[[1,2],[3,+]]", "+"},
      {"vec2i", "[1,,2]", "Empty text is not a number"},
      {"vec2i", "[1,2,3]", "Too many elements for the vector"},
      {"vec2i", "[]", "Not a vector"},
      {"vec2i", "1,2", "Not a vector"},
      {"vec2i", "[1,2]\n", "Not a vector"},
      {"vec3d", "[1,2,abc]", "abc"},
  };
  for (const auto& c : cases) {
    CProperties p;
    ASSERT_FALSE(PSet(p, "k", std::vector<Vec<int, 2>>{{9, 9}}).isError());
    const auto before = Stored(p, "k");
    auto r = p.setPropertyFromDescriptor("k", c.type, c.text, ",");
    ASSERT_TRUE(r.isError()) << c.type << " " << c.text;
    EXPECT_STREQ(c.message, r.error().messageOnly()) << c.type << " " << c.text;
    EXPECT_EQ(before, Stored(p, "k")) << c.type << " " << c.text;
  }
}

TEST(MathVectorText, ReadForms) {
  const struct {
    const char* type;
    const char* text;
    const char* written;  // as stringOf with precision 0 and ", "
  } cases[] = {
      {"vec2i", "[1,2]", "[1, 2]"},
      {"vec2i", "[1, 2]", "[1, 2]"},
      {"vec2i", "[1,2,]", "[1, 2]"},
      {"vec2i", "[1.5,2.25]", "[1, 2]"},
      {"vec3i", "[7]", "[7, 0, 0]"},  // elements without a part are zero
      {"vec2d", "[1.5,2.25]", "[1.5, 2.25]"},
      {"point2dz", "[18446744073709551615,3]", "[18446744073709551615, 3]"},
      {"vec<uint16,2>", "[65535,7]", "[65535, 7]"},
      {"vector<vec2i>", "[[1,2],[3,4]]", "[[1,2], [3,4]]"},
      {"vector<vec2i>", "[1,2]", "[[1,2]]"},
      {"vector<vec2i>", "[[1,2],[a,b],[3,4]]", "[[1,2], [3,4]]"},
      {"vector<vec2i>", "[[1,2,3]]", "[[1,2]]"},
      {"vector<vec2i>", "[[1,2,,]]", "[[1,2]]"},
      {"vector<vec2i>", "[[1],[3,4]]", "[[1,0], [3,4]]"},
      {"vector<vec2i>", "[]", "[]"},
      {"vector<vec2i>", "[abc]", "[]"},
      {"vector<vec2i>", "[[]]", "[]"},
      {"vector<vec2d>", "[[-1.5,2.25],[+3, 4]]", "[[-1.5,2.25], [3,4]]"},
      {"vector<vec2d>", "[[1e-300,-inf],[nan,1E+300]]", "[[1e-300,-inf], [nan,1e+300]]"},
      {"vector<vec2f>", "[[1.000000000000000000,2.000000000000000000], [3.000000000000000000,4.000000000000000000]]",
       "[[1,2], [3,4]]"},
      {"vector<vec2l>", "[[-9223372036854775808,1]]", "[[-9223372036854775808,1]]"},
      {"vector<vec4ul>", "[[1,2,3,18446744073709551615]]", "[[1,2,3,18446744073709551615]]"},
  };
  for (const auto& c : cases) {
    CProperties p;
    auto r = p.setPropertyFromDescriptor("k", c.type, c.text, ",");
    ASSERT_FALSE(r.isError()) << c.type << " " << c.text << ": " << r.error().messageOnly();
    EXPECT_EQ(c.written, p.stringOf("k", 0)) << c.type << " " << c.text;
  }
  // A semicolon separator inside one vector.
  CProperties p;
  ASSERT_FALSE(p.setPropertyFromDescriptor("k", "vec2i", "[1;2]", ";").isError());
  EXPECT_EQ("[1, 2]", p.stringOf("k", 0));
}

// A property file with math values loads, saves as the described text and saves again byte
// for byte; values that 18 decimals would change are written in their exact short form.
TEST(MathPropertyFile, LoadSaveReload) {
  const std::string dir = tqtest::TempDir();
  tqtest::WriteFile(dir + "/in.txt",
                    "p:vec3d=[1.5, -2, 3]\nl:vector<vec2i>=[[1,2], [3,4]]\nz:point2dz=[7,18446744073709551615]\n");
  auto loaded = CProperties::Load(dir + "/in.txt");
  ASSERT_FALSE(loaded.isError()) << loaded.error().messageOnly();
  CProperties p = loaded.get();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Vec<double, 2>> extremes{{1e-300, 1e300}, {inf, -inf}, {nan, -0.0}, {0.1, 1.0 / 3}};
  ASSERT_FALSE(PSet(p, "x", extremes).isError());
  ASSERT_FALSE(CProperties::Save(p, dir + "/a.txt", true).isError());
  EXPECT_EQ("l:vector<vec2i>=[[1,2], [3,4]]\n"
            "p:vec3d=[1.500000000000000000, -2.000000000000000000, 3.000000000000000000]\n"
            "x:vector<vec2d>=[[1e-300,1e+300], [inf,-inf], [nan,-0.000000000000000000], "
            "[0.100000000000000006,0.333333333333333315]]\n"
            "z:vec2z=[7, 18446744073709551615]\n",
            tqtest::ReadFile(dir + "/a.txt"));
  auto again = CProperties::Load(dir + "/a.txt");
  ASSERT_FALSE(again.isError());
  for (const char* key : {"p", "l", "z", "x"}) EXPECT_EQ(Stored(p, key), Stored(again.get(), key)) << key;
  ASSERT_FALSE(CProperties::Save(again.get(), dir + "/b.txt", true).isError());
  EXPECT_EQ(tqtest::ReadFile(dir + "/a.txt"), tqtest::ReadFile(dir + "/b.txt"));
}

// A long list on one line (about 1 MB) is read in one pass, without recursion per character.
TEST(MathPropertyFile, MegabyteLineOfVectorsLoads) {
  std::string line = "l:vector<vec2d>=[";
  for (int i = 0; i < 25000; ++i) {
    if (i > 0) line += ", ";
    line += "[" + std::to_string(i) + ".123456789012345678," + std::to_string(-i) + ".5000000000000000000]";
  }
  line += "]\n";
  ASSERT_GT(line.size(), 1000000u);
  const std::string path = tqtest::TempDir() + "/long.txt";
  tqtest::WriteFile(path, line);
  auto loaded = CProperties::Load(path);
  ASSERT_FALSE(loaded.isError()) << loaded.error().messageOnly();
  const auto list = PGet(loaded.get(), "l", std::vector<Vec<double, 2>>{});
  ASSERT_EQ(25000u, list.size());
  EXPECT_EQ(-24999.5, list.back().m_v[1]);
}

// Under a locale whose decimal mark is a comma, the texts still use "." and read back.
TEST(MathPropertyFile, CommaDecimalLocaleChangesNothing) {
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  CProperties p;
  const bool read = !p.setPropertyFromDescriptor("k", "vec2d", "[1.5,-0.25]", ",").isError();
  const std::string text = p.stringOf("k", 2, 3u, ", ");
  std::setlocale(LC_ALL, before.c_str());
  std::locale::global(previous);
  ASSERT_TRUE(read);
  EXPECT_EQ("[1.500, -0.250]", text);
  if (!german) std::printf("de_DE.UTF-8 is not installed: the C++ locale alone was changed\n");
}

}  // namespace
