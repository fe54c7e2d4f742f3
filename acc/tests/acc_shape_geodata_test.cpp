// Shapes from the 25- and 202-byte records of the other process, the records made by
// python3's struct.pack so that the layout is checked independently.
#include <fstream>
#include <string>
#include <vector>

#include "acc_shape.h"
#include "tq_test.h"

namespace {

using tqacc::CShape;

// The bytes that python3 packs for the given struct.pack arguments.
std::vector<uint8_t> Packed(const std::string& packArguments) {
  const auto run = tqtest::RunProcess(
      {"/usr/bin/python3", "-c", "import struct,sys; sys.stdout.write(struct.pack(" + packArguments + ").hex())"});
  EXPECT_EQ(0, run.exitCode) << run.err;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < run.out.size(); i += 2) bytes.push_back(uint8_t(std::stoul(run.out.substr(i, 2), nullptr, 16)));
  return bytes;
}

class AccShapeGeoData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  }
  static tqcore::CExpected<bool> From(CShape& s, const std::vector<uint8_t>& bytes) {
    return s.fromGeoData(reinterpret_cast<const tqacc::geo_base_t*>(bytes.data()), bytes.size());
  }
  static std::vector<tqmath::Vec<uint64_t, 2>> Outline(const CShape& s) {
    std::vector<tqmath::Vec<uint64_t, 2>> out;
    s.geometryImage2D(out);
    return out;
  }
};

TEST_F(AccShapeGeoData, PointRecord) {
  const auto bytes = Packed("'<B8s2ff4x', 1, b'\\x07'*8, 100.9, 200.2, 10.7");
  ASSERT_EQ(25u, bytes.size());
  CShape s;
  auto exp = From(s, bytes);
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(10u, s.boxSideSize());
  const auto out = Outline(s);
  ASSERT_EQ(5u, out.size());
  EXPECT_EQ(95u, out[0].m_v[0]);
  EXPECT_EQ(205u, out[0].m_v[1]);
}

TEST_F(AccShapeGeoData, PolygonRecordTruncatesLikePython) {
  const std::string vertices = "[(12.7, 3.2), (40.99, 3.0), (40.5, 77.9), (-5.5, 20.25)]";
  const auto bytes =
      Packed("'<B8sB48f', 2, b'\\x01'*8, 4, *[c for v in " + vertices + " for c in v], *([0.0] * 40)");
  ASSERT_EQ(202u, bytes.size());
  const auto expected = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import struct\nfor x, y in " + vertices +
           ":\n  fx, fy = struct.unpack('<2f', struct.pack('<2f', x, y))\n  print(max(0, int(fx)), max(0, int(fy)))"});
  CShape s;
  auto exp = From(s, bytes);
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(129u, s.boxSideSize());
  std::string have;
  for (const auto& v : Outline(s)) have += std::to_string(v.m_v[0]) + " " + std::to_string(v.m_v[1]) + "\n";
  EXPECT_EQ(expected.out, have);
  uint32_t roi = 0;
  auto r = s.attributeGet<uint32_t>("is_roi", roi);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(1u, roi);
}

TEST_F(AccShapeGeoData, RefusedRecordsLeaveTheShape) {
  CShape s;
  s.setGeometryImage2D({{1, 1}, {2, 2}}, 7);
  s.resetChanged();
  const auto polygon = [](const std::string& count, const std::string& first) {
    return Packed("'<B8sB48f', 2, b'\\x01'*8, " + count + ", " + first + ", *([1.0] * 46)");
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {std::vector<uint8_t>(24, 0), "Unsupported shape type"},
      {std::vector<uint8_t>(26, 0), "Unsupported shape type"},
      {polygon("25", "1.0, 1.0"), "Bad vertex count"},
      {polygon("255", "1.0, 1.0"), "Bad vertex count"},
      {polygon("3", "float('nan'), 1.0"), "Bad coordinate"},
      {polygon("3", "float('inf'), 1.0"), "Bad coordinate"},
      {polygon("3", "1.0, 2.0e19"), "Bad coordinate"},
      {Packed("'<B8s2ff4x', 1, b'\\x07'*8, 1.0, 2.0, float('nan')"), "Bad coordinate"},
  };
  for (auto& c : cases) {
    auto exp = From(s, c.bytes);
    ASSERT_TRUE(exp.isError()) << c.message;
    EXPECT_STREQ(c.message, exp.error().messageOnly());
  }
  EXPECT_FALSE(s.isChanged());
  EXPECT_EQ(2u, Outline(s).size());
  EXPECT_EQ(7u, s.boxSideSize());

  auto empty = From(s, polygon("0", "1.0, 1.0"));
  EXPECT_FALSE(empty.isError());
  EXPECT_FALSE(s.isChanged());

  // A point whose side truncates to 0 is a one-pixel shape, never a stop.
  auto tiny = From(s, Packed("'<B8s2ff4x', 1, b'\\x07'*8, 4.0, 5.0, 0.9"));
  ASSERT_FALSE(tiny.isError());
  EXPECT_EQ(0u, s.boxSideSize());
  for (const auto& v : Outline(s)) EXPECT_EQ(4u, v.m_v[0]);
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
