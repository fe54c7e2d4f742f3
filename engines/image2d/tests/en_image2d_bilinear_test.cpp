// Bilinear values at points, reached by name: interpolated values, outside points, the points
// that fail with their NaN slot and content count, and the dimension check.
#include <cmath>
#include <cstring>
#include <limits>

#include "core_buffer.h"
#include "en_image2d_mover_support.h"

namespace {

using namespace en_image2d_test;

using BilinearPoints = CExpected<bool>(const CImage2D&, const tqcore::CBuffer&, tqcore::CBuffer&);

struct SRun {
  std::string error;           // "" on success
  std::vector<double> values;  // the values buffer's content
  bool zeroTail = true;        // the capacity beyond the content holds zeros
};

class EnImage2DBilinear : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_points = op<BilinearPoints>("IMAGE2D::BILINEAR_POINTS");
  }
  // The points (x, y pairs) into a values buffer of room for `slots` doubles; no memory at all
  // for an empty list or no slot.
  SRun solve(const CImage2D& image, const std::vector<double>& xy, size_t slots) {
    std::vector<double> in(xy);
    std::vector<double> out(slots + 1, -7.0);
    tqcore::CBuffer points =
        in.empty() ? tqcore::CBuffer() : tqcore::CBuffer::AssumeInside(in.data(), in.size() * 8, in.size() * 8);
    tqcore::CBuffer values =
        0 == slots ? tqcore::CBuffer() : tqcore::CBuffer::AssumeMutableInside(out.data(), slots * 8, slots * 8);
    SRun run;
    run.error = ErrorOf(m_points(image, points, values));
    EXPECT_EQ(-7.0, out.back()) << "written past the values buffer";
    const size_t n = values.countInBytes() / 8;
    run.values.assign(out.begin(), out.begin() + static_cast<long>(n));
    for (size_t i = n; i < slots; ++i) run.zeroTail = run.zeroTail && 0.0 == out[i];
    return run;
  }
  std::function<BilinearPoints> m_points;
};

TEST_F(EnImage2DBilinear, ValuesBetweenAndOnPixels) {
  const CImage2D square = Real32(2, 2, {0, 10, 20, 30});
  const CImage2D falling = Real32(2, 1, {10, 0});
  const CImage2D wide = Real32(4, 1, {1, 2, 3, 4});
  tqacc::SPixelComplexF32 c{};
  c.vPx.m_v[0] = 3, c.vPx.m_v[1] = 4;
  const CImage2D complex = ImageOf<tqacc::SPixelComplexF32>(1, 1, {c});
  struct SCase {
    const CImage2D* image;
    double x, y, expected;
  } const cases[] = {
      {&square, 0.5, 0.5, 15}, {&square, 0.25, 0, 2.5}, {&square, 0, 0.5, 10}, {&square, 1, 1, 30},
      {&falling, 0.25, 0, 7.5}, {&wide, 3, 0, 4},        {&complex, 0, 0, 5},
      // Outside [0, width) x [0, height): 0 without an error.
      {&square, -0.5, 0, 0},   {&square, 2, 0, 0},       {&square, 0, 2, 0},    {&square, 0, -1, 0},
  };
  for (const SCase& k : cases) {
    const SRun run = solve(*k.image, {k.x, k.y}, 1);
    ASSERT_EQ("", run.error) << k.x << "," << k.y;
    ASSERT_EQ(1u, run.values.size());
    EXPECT_DOUBLE_EQ(k.expected, run.values[0]) << k.x << "," << k.y;
  }
  // Several points keep their order; a NIL image has every point outside.
  const SRun many = solve(square, {0.5, 0.5, 3, 3, 1, 0.25}, 3);
  EXPECT_EQ((std::vector<double>{15, 0, 15}), many.values);
  EXPECT_EQ((std::vector<double>{0, 0}), solve(CImage2D(), {0.5, 0.5, 1, 1}, 2).values);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DBilinear, FailingPointsEndTheCallAfterTheirNaNSlot) {
  const CImage2D wide = Real32(4, 1, {1, 2, 3, 4});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct SCase {
    const char* name;
    CImage2D image;
    std::vector<double> xy;
    size_t slots;
    const char* error;
    size_t written;  // values in the content, the last one NaN
  } const cases[] = {
      {"beyond the last column", wide, {1, 0, 3.5, 0, 2, 0}, 3, "Error, point out of image.", 2},
      {"NaN coordinate", wide, {nan, 0}, 1, "Error, point out of image.", 1},
      {"NaN row", wide, {0.5, 0, 1, nan}, 2, "Error, point out of image.", 2},
      {"other pixel type", InRAM(2, 2, tqacc::RGBA), {0.5, 0.5}, 1, "Unsupported pixel type", 1},
  };
  for (const SCase& c : cases) {
    const SRun run = solve(c.image, c.xy, c.slots);
    EXPECT_EQ(c.error, run.error) << c.name;
    ASSERT_EQ(c.written, run.values.size()) << c.name;
    EXPECT_TRUE(std::isnan(run.values.back())) << c.name;
    EXPECT_TRUE(run.zeroTail) << c.name;
  }
  EXPECT_EQ(1.5, solve(wide, {0.5, 0, 3.5, 0}, 2).values[0]);
}

TEST_F(EnImage2DBilinear, PointsAndSlotsMustAgree) {
  const CImage2D square = Real32(2, 2, {0, 10, 20, 30});
  struct SCase {
    const char* name;
    std::vector<double> xy;
    size_t slots;
    const char* error;
  } const cases[] = {
      {"3 points, 2 slots", {0, 0, 1, 1, 0.5, 0.5}, 2, "Error. The input and output array must have the same dimension."},
      {"1 point, 2 slots", {0, 0}, 2, "Error. The input and output array must have the same dimension."},
      {"1 point, no storage", {0, 0}, 0, "Error. The input and output array must have the same dimension."},
      {"no point, no storage", {}, 0, ""},
  };
  for (const SCase& c : cases) {
    const SRun run = solve(square, c.xy, c.slots);
    EXPECT_EQ(c.error, run.error) << c.name;
    EXPECT_TRUE(run.values.empty()) << c.name;
    EXPECT_TRUE(run.zeroTail) << c.name;
  }
  // Room for no point (below 16 bytes) and a values buffer of 1 to 7 bytes: nothing to do.
  std::vector<double> pointBytes(1, 0.0), valueBytes(1, -7.0);
  tqcore::CBuffer points = tqcore::CBuffer::AssumeInside(pointBytes.data(), 8, 8);
  tqcore::CBuffer values = tqcore::CBuffer::AssumeMutableInside(valueBytes.data(), 7, 7);
  EXPECT_TRUE(ValueOf(m_points(square, points, values)));
  EXPECT_EQ(0u, values.countInBytes());
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
