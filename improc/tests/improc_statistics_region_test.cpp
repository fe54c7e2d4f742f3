// The reduction engine's shared part, through its named kernels: the window checks and their
// order, the choice of rectangle or shape by "is_roi", the shape's origin and spans (merged, so
// every pixel counts once, the last row and column included), and errors of the shape read.
#include <functional>
#include <map>

#include "acc_shape.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "improc_statistics.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;
using tqacc::CImage2D;
using tqacc::SPixelF32;
using tqacc::SPixelGray16;

tqcore::CHeapBuffer Buffer(uint64_t n, uint8_t fill = 0xAB) {
  tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(n, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter w(b);
  std::memset(w.unsafeBytePtrAt(0), fill, n);
  w.nopWrite(n);
  return b;
}
bool HaveNumpy() {
  return std::ifstream("/usr/bin/python3").good() &&
         0 == tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy"}).exitCode;
}
std::vector<std::pair<uint64_t, uint64_t>> Records(tqcore::CBuffer& b) {
  tqcore::CUnsafeBufferWriter w(b);
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (uint64_t i = 0; i + 16 <= b.countInBytes(); i += 16) {
    uint64_t xy[2];
    std::memcpy(xy, w.unsafeBytePtrAt(i), 16);
    out.emplace_back(xy[0], xy[1]);
  }
  return out;
}

// The five checks, each kernel family, with the texts filled in.
TEST(ImprocReductionChecks, WindowChecksComeInTheirOrderWithTheirTexts) {
  const CImage2D image = Real32(5, 4, std::vector<float>(20, 1.0f));
  const struct {
    uint64_t x0, x1, y0, y1;
    const char* text;
  } cases[] = {
      {0, 5, 0, 3, "Error, the xEnd [5] must be less of image width [5]."},
      {0, 5, 0, 9, "Error, the xEnd [5] must be less of image width [5]."},
      {0, 4, 0, 4, "Error, the yEnd [4] must be less of image height [4]."},
      {5, 4, 0, 3, "Error, the xEnd [4] must be higher  than xStart [5]."},
      {0, 4, 3, 2, "Error, the yEnd [2] must be higher than yStart."},
      {4, 4, 3, 3, ""},
      {0, 4, 0, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, ErrorOf(tqimproc::computeSum<SPixelF32>(image, c.x0, c.x1, c.y0, c.y1, false)));
    EXPECT_EQ(c.text, ErrorOf(tqimproc::computeIntensityShape<SPixelF32>(image, c.x0, c.x1, c.y0, c.y1, false)).substr(0, std::string(c.text).size()));
    float value = 42.0f;
    tqcore::CHeapBuffer b = Buffer(32);
    EXPECT_EQ(c.text, ErrorOf(tqimproc::computeMaxImg<SPixelF32, float>(image, c.x0, c.x1, c.y0, c.y1, value, b)));
    if (*c.text) {
      EXPECT_EQ(42.0f, value);
      EXPECT_EQ(32u, b.countInBytes());  // untouched
    }
  }
}

TEST(ImprocReductionChecks, ANilImageReportsOnlyThatThroughEveryEntry) {
  const CImage2D nil;
  float value = 1.0f;
  tqcore::CHeapBuffer b = Buffer(32);
  const char* text = "Error, the input image is NIL.";
  EXPECT_EQ(text, ErrorOf(tqimproc::imageSum<SPixelF32>(nil, 0, 9, 0, 9, false)));
  EXPECT_EQ(text, ErrorOf(tqimproc::imageIntensity<SPixelGray16>(nil, 5, 1, 0, 0, false)));
  EXPECT_EQ(text, ErrorOf(tqimproc::imageMax<SPixelF32, float>(nil, 0, 0, 0, 0, value, b)));
  EXPECT_EQ(text, ErrorOf(tqimproc::imageMin<SPixelF32, float>(nil, 0, 0, 0, 0, value, b)));
  EXPECT_EQ(32u, b.countInBytes());
  EXPECT_TRUE(tqtest::Reports().empty());
}

// A 4 x 4 REAL32 image of ones whose shape covers its 2 x 2 top-left corner: the rectangle
// gives 16, the shape 4.
class ImprocReductionRegion : public ::testing::Test {
 protected:
  void SetUp() override {
    m_image = Real32(4, 4, std::vector<float>(16, 1.0f));
    tqacc::CShape square;
    square.setGeometryImage2D({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 129);
    ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(m_image.properties(), "shape", square).isError());
  }
  std::string sumOf() {
    auto r = tqimproc::imageSum<SPixelF32>(m_image, 0, 3, 0, 3, false);
    if (r.isError()) return r.error().messageOnly();
    return std::to_string(static_cast<int>(r.get()));
  }
  std::string maxOf() {
    float v = 0;
    tqcore::CHeapBuffer b = Buffer(16 * 20);
    auto r = tqimproc::imageMax<SPixelF32, float>(m_image, 0, 3, 0, 3, v, b);
    if (r.isError()) return r.error().messageOnly();
    return std::to_string(b.countInBytes() / 16);
  }
  CImage2D m_image;
};

TEST_F(ImprocReductionRegion, OnlyTheExactValueOneOfIsRoiSelectsTheShape) {
  EXPECT_EQ("16", sumOf());  // absent
  const struct {
    std::function<void(tqcore::CProperties&)> set;
    const char* expected;  // sum, then count of maximum positions
    const char* positions;
  } cases[] = {
      {[](auto& p) { (void)tqcore::PSet<unsigned int>(p, "is_roi", 0u); }, "16", "16"},
      {[](auto& p) { (void)tqcore::PSet<unsigned int>(p, "is_roi", 2u); }, "16", "16"},
      {[](auto& p) { (void)tqcore::PSet<unsigned int>(p, "is_roi", 4294967295u); }, "16", "16"},
      {[](auto& p) { (void)tqcore::PSet<unsigned int>(p, "is_roi", 1u); }, "4", "4"},
      {[](auto& p) { (void)tqcore::PSet<std::vector<uint32_t>>(p, "is_roi", {1u}); }, "4", "4"},
      {[](auto& p) { (void)tqcore::PSet<std::vector<uint32_t>>(p, "is_roi", {0u}); }, "16", "16"},
      {[](auto& p) { (void)tqcore::PSet<bool>(p, "is_roi", true); }, "Type mismatch 1 != 4 for property [is_roi]",
       "Type mismatch 1 != 4 for property [is_roi]"},
      {[](auto& p) { (void)tqcore::PSet<int32_t>(p, "is_roi", 1); }, "Type mismatch 5 != 4 for property [is_roi]",
       "Type mismatch 5 != 4 for property [is_roi]"},
      {[](auto& p) { (void)tqcore::PSet<std::vector<uint32_t>>(p, "is_roi", {1u, 1u}); },
       "Vector attribute doesn't have a single element [is_roi]",
       "Vector attribute doesn't have a single element [is_roi]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    c.set(m_image.properties());
    EXPECT_EQ(c.expected, sumOf());
    EXPECT_EQ(c.positions, maxOf());
  }
}

TEST_F(ImprocReductionRegion, AMissingShapeFailsWithTheReadsFullText) {
  m_image = Real32(4, 4, std::vector<float>(16, 1.0f));
  ASSERT_FALSE(tqcore::PSet<unsigned int>(m_image.properties(), "is_roi", 1u).isError());
  for (const std::string& text : {sumOf(), maxOf()}) {
    EXPECT_EQ(0u, text.rfind("Error shape L=", 0)) << text;
    EXPECT_NE(std::string::npos, text.find(",M=core_property_io,")) << text;
    EXPECT_EQ("No property [shape]", text.substr(text.size() - 19)) << text;
  }
  // The extremes empty and zero their buffer before the read.
  float v = 3.0f;
  tqcore::CHeapBuffer b = Buffer(40);
  EXPECT_NE("", ErrorOf(tqimproc::imageMax<SPixelF32, float>(m_image, 0, 3, 0, 3, v, b)));
  EXPECT_EQ(3.0f, v);
  EXPECT_EQ(0u, b.countInBytes());
}

// The L outline of two convex pieces drawn on a 12 x 10 image, reduced on the 7 x 7 sub-image
// cut at (3, 2): its pieces' spans overlap, yet every pixel of the L counts once, the sub-image's
// last row and column included.
class ImprocReductionShapeL : public ::testing::Test {
 protected:
  static constexpr uint64_t kX = 3, kY = 2;
  void SetUp() override {
    std::vector<uint16_t> values(120);
    for (uint16_t i = 0; i < 120; ++i) values[i] = static_cast<uint16_t>(i + 1);
    m_parent = Gray16(12, 10, values);
    m_sub = ValueOf(m_parent.subImage(kX, kY, 7, 7));
    m_outline = {{kX, kY}, {kX + 6, kY}, {kX + 6, kY + 2}, {kX + 2, kY + 2}, {kX + 2, kY + 6}, {kX, kY + 6}};
    tqacc::CShape shape;
    shape.setGeometryImage2D(m_outline, 129);
    ASSERT_FALSE(tqcore::PSet<unsigned int>(m_sub.properties(), "is_roi", 1u).isError());
    ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(m_sub.properties(), "shape", shape).isError());
    shape.scanlines(m_raw, 1000000);
  }
  static bool InL(uint64_t x, uint64_t y) { return (x <= 6 && y <= 2) || (x <= 2 && y <= 6); }
  uint16_t at(uint64_t x, uint64_t y) const { return static_cast<uint16_t>((kY + y) * 12 + kX + x + 1); }
  CImage2D m_parent, m_sub;
  tqacc::CShape::GeometryImage2D m_outline;
  std::vector<tqacc::SLine> m_raw;
};

TEST_F(ImprocReductionShapeL, EveryPixelOfTheOutlineCountsOnce) {
  uint64_t rawPixels = 0;
  for (const auto& s : m_raw) rawPixels += s.szLastColumn - s.szFirstColumn + 1;
  ASSERT_GT(rawPixels, 33u) << "the pieces' spans are expected to overlap";
  uint64_t sum = 0, power = 0;
  for (uint64_t y = 0; y < 7; ++y)
    for (uint64_t x = 0; x < 7; ++x)
      if (InL(x, y)) sum += at(x, y), power += uint64_t(at(x, y)) * at(x, y);
  EXPECT_EQ(sum, ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 0, 6, 0, 6, false)));
  EXPECT_EQ(power, ValueOf(tqimproc::imageIntensity<SPixelGray16>(m_sub, 0, 6, 0, 6, false)));
  if (HaveNumpy()) {
    const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c",
        "import numpy as np\n"
        "v=(np.arange(120,dtype=np.uint64).reshape(10,12)+1)[2:9,3:10]\n"
        "m=np.zeros((7,7),bool); m[0:3,0:7]=True; m[0:7,0:3]=True\n"
        "print(int(v[m].sum()), int((v[m]**2).sum()))\n"});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(std::to_string(sum) + " " + std::to_string(power) + "\n", r.out);
  }
  // The last column alone, and the last row alone: the L's pixels there.
  EXPECT_EQ(at(6, 0) + at(6, 1) + at(6, 2), ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 6, 6, 0, 6, false)));
  EXPECT_EQ(at(0, 6) + at(1, 6) + at(2, 6), ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 0, 6, 6, 6, false)));
}

TEST_F(ImprocReductionShapeL, AMaximumOnTheSharedEdgeIsListedOnce) {
  std::map<std::pair<uint64_t, uint64_t>, int> seen;
  for (const auto& s : m_raw)
    for (uint64_t c = s.szFirstColumn; c <= s.szLastColumn; ++c) ++seen[{c - kX, s.szRow - kY}];
  auto twice = std::find_if(seen.begin(), seen.end(), [](const auto& e) { return e.second > 1; });
  ASSERT_NE(seen.end(), twice);
  const auto [ex, ey] = twice->first;
  tqacc::CImage2DPixelWriter<SPixelGray16> w(m_parent);
  ValueOf(w.scanlineAt(0, kY + ey))[kX + ex].u2Px = 60000;
  for (bool maximum : {true, false}) {
    if (!maximum) ValueOf(w.scanlineAt(0, kY + ey))[kX + ex].u2Px = 0;
    uint16_t v = 1;
    tqcore::CHeapBuffer b = Buffer(16 * 8);
    auto r = maximum ? tqimproc::imageMax<SPixelGray16, uint16_t>(m_sub, 0, 6, 0, 6, v, b)
                     : tqimproc::imageMin<SPixelGray16, uint16_t>(m_sub, 0, 6, 0, 6, v, b);
    ASSERT_TRUE(ValueOf(std::move(r)));
    EXPECT_EQ(maximum ? 60000 : 0, v);
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{ex, ey}};
    EXPECT_EQ(expected, Records(b));
  }
}

TEST_F(ImprocReductionShapeL, WithoutAnOriginTheShapesGridIsTheImages) {
  // On the parent itself, with the L drawn at (3, 2) and no "x"/"y": the same pixels.
  tqacc::CShape shape;
  shape.setGeometryImage2D(m_outline, 129);
  ASSERT_FALSE(tqcore::PSet<unsigned int>(m_parent.properties(), "is_roi", 1u).isError());
  ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(m_parent.properties(), "shape", shape).isError());
  EXPECT_EQ(ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 0, 6, 0, 6, false)),
            ValueOf(tqimproc::imageSum<SPixelGray16>(m_parent, 0, 11, 0, 9, false)));
  // A window that misses the L, and an origin past it: nothing.
  EXPECT_EQ(0u, ValueOf(tqimproc::imageSum<SPixelGray16>(m_parent, 10, 11, 0, 9, false)));
  ASSERT_FALSE(tqcore::PSet<uint64_t>(m_sub.properties(), "x", 100).isError());
  EXPECT_EQ(0u, ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 0, 6, 0, 6, false)));
  // Spans starting left of the origin keep their part right of it: with the origin one column
  // further, L pixel (x, y) lands on the sub-image's pixel (x - 1, y).
  ASSERT_FALSE(tqcore::PSet<uint64_t>(m_sub.properties(), "x", kX + 1).isError());
  uint64_t expected = 0;
  for (uint64_t y = 0; y < 7; ++y)
    for (uint64_t x = 1; x < 7; ++x)
      if (InL(x, y)) expected += at(x - 1, y);
  EXPECT_EQ(expected, ValueOf(tqimproc::imageSum<SPixelGray16>(m_sub, 0, 6, 0, 6, false)));
}

}  // namespace
