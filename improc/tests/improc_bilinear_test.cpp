#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "improc_point_interpolator2d_bilinear.h"
#include "improc_test_support.h"

namespace {

using improctest::ErrorOf;
using improctest::Real32;

struct SRun {
  std::string error;              // "" on success
  std::vector<double> values;     // the values buffer's content
};

// Solves the points (x, y pairs) into a values buffer of capacity outCount doubles.
SRun Solve(const tqacc::CImage2D& image, const std::vector<double>& xy, size_t outCount) {
  std::vector<double> in(xy);
  std::vector<double> out(outCount + 1, -7.0);
  // No memory at all for no points: NIL buffers.
  tqcore::CBuffer points = in.empty() ? tqcore::CBuffer() : tqcore::CBuffer::AssumeInside(in.data(), in.size() * 8, in.size() * 8);
  tqcore::CBuffer values =
      0 == outCount ? tqcore::CBuffer() : tqcore::CBuffer::AssumeMutableInside(out.data(), outCount * 8, outCount * 8);
  tqimproc::CBilinear bilinear;
  SRun run;
  run.error = ErrorOf(bilinear.solve(image, points, values));
  EXPECT_EQ(-7.0, out.back()) << "written past the values buffer";
  run.values.assign(out.begin(), out.begin() + static_cast<long>(values.countInBytes() / 8));
  return run;
}

TEST(Bilinear, CornersEdgesAndInside) {
  const tqacc::CImage2D up = Real32(2, 2, {0, 10, 20, 30});
  const tqacc::CImage2D down = Real32(2, 2, {30, 20, 10, 0});
  struct Case {
    const tqacc::CImage2D* image;
    double x, y, expected;
  } cases[] = {
      {&up, 0.5, 0.5, 15}, {&up, 0, 0, 0},      {&up, 1, 1, 30},     {&up, 0.5, 0, 5},   {&up, 0, 0.5, 10},
      {&up, 1, 0.25, 15},  {&up, 0.5, 1, 25},   {&up, 1, 0.5, 20},   {&up, 0.25, 0.75, 17.5},
      {&down, 0.25, 0, 27.5}, {&down, 0, 0.75, 15}, {&down, 0.5, 0.5, 15},
      // Outside [0, width) x [0, height): 0, no failure.
      {&up, 2, 0, 0},      {&up, -0.1, 0, 0},   {&up, 0, 5, 0},      {&up, 0, -1e-300, 0},
  };
  for (const auto& c : cases) {
    const SRun run = Solve(*c.image, {c.x, c.y}, 1);
    ASSERT_EQ("", run.error) << c.x << "," << c.y;
    ASSERT_EQ(1u, run.values.size());
    EXPECT_DOUBLE_EQ(c.expected, run.values[0]) << c.x << "," << c.y;
  }
  // Many points in one call keep their order.
  const SRun run = Solve(up, {0.5, 0.5, 3, 3, 1, 0.25, 0.5, 1}, 4);
  ASSERT_EQ("", run.error);
  EXPECT_EQ((std::vector<double>{15, 0, 15, 25}), run.values);
}

TEST(Bilinear, PointOnTheMissingColumnStopsTheCall) {
  const tqacc::CImage2D image = Real32(2, 2, {0, 10, 20, 30});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y;
  } cases[] = {{1.5, 0}, {0, 1.25}, {1.5, 1.5}, {nan, 0}, {0, nan}, {nan, nan}};
  for (const auto& c : cases) {
    // One good point, the failing one, one more: NaN at the failing place and nothing after.
    const SRun run = Solve(image, {0.5, 0.5, c.x, c.y, 0, 0}, 3);
    EXPECT_EQ("Error, point out of image.", run.error) << c.x << "," << c.y;
    ASSERT_EQ(2u, run.values.size());
    EXPECT_EQ(15.0, run.values[0]);
    EXPECT_TRUE(std::isnan(run.values[1]));
  }
}

TEST(Bilinear, BufferSizes) {
  const tqacc::CImage2D image = Real32(2, 2, {0, 10, 20, 30});
  const SRun none = Solve(image, {}, 0);
  EXPECT_EQ("", none.error);
  EXPECT_TRUE(none.values.empty());

  // 3 points, 2 values: refused, and the output is zeroed and empty.
  std::vector<double> in{0, 0, 0.5, 0.5, 1, 1};
  double out[3] = {5, 5, 5};
  tqcore::CBuffer points = tqcore::CBuffer::AssumeInside(in.data(), 48, 48);
  tqcore::CBuffer values = tqcore::CBuffer::AssumeMutableInside(out, 16, 16);
  tqimproc::CBilinear bilinear;
  EXPECT_EQ("Error. The input and output array must have the same dimension.",
            ErrorOf(bilinear.solve(image, points, values)));
  EXPECT_EQ(0u, values.countInBytes());
  EXPECT_EQ(0.0, out[0]);
  EXPECT_EQ(0.0, out[1]);
  EXPECT_EQ(5.0, out[2]);
  // Whole records only: a trailing partial record is not a point.
  tqcore::CBuffer ragged = tqcore::CBuffer::AssumeInside(in.data(), 40, 40);
  EXPECT_EQ("", ErrorOf(bilinear.solve(image, ragged, values)));
  EXPECT_EQ(16u, values.countInBytes());
  EXPECT_EQ(15.0, out[1]);
}

TEST(Bilinear, PixelTypesAndTheirValues) {
  using namespace tqacc;
  struct Case {
    const char* name;
    CImage2D image;
    double expected;
  } cases[] = {
      {"GRAY8", improctest::ImageOf<SPixelGray8>(1, 1, std::vector<int>{200}, [](SPixelGray8& p, int v) { p.btPx = uint8_t(v); }), 200},
      {"GRAY16", improctest::Gray16(1, 1, {65535}), 65535},
      {"REAL32", Real32(1, 1, {-2.5f}), -2.5},
      {"REAL64", improctest::ImageOf<SPixelF64>(1, 1, std::vector<double>{1e300}, [](SPixelF64& p, double v) { p.f8Px = v; }), 1e300},
      {"CPXF32", improctest::ImageOf<SPixelComplexF32>(1, 1, std::vector<int>{0}, [](SPixelComplexF32& p, int) { p.vPx = {3.0f, -4.0f}; }), 5},
      {"CPXI16", improctest::ImageOf<SPixelComplexI16>(1, 1, std::vector<int>{0}, [](SPixelComplexI16& p, int) { p.vPx = {-3, 4}; }), 5},
      {"CPXU16", improctest::ImageOf<SPixelComplexU16>(1, 1, std::vector<int>{0}, [](SPixelComplexU16& p, int) { p.vPx = {40000, 30000}; }), 50000},
      {"CPXI32", improctest::ImageOf<SPixelComplexI32>(1, 1, std::vector<int>{0}, [](SPixelComplexI32& p, int) { p.vPx = {INT32_MIN, INT32_MIN}; }), std::sqrt(2.0) * 2147483648.0},
      {"CPXU32", improctest::ImageOf<SPixelComplexU32>(1, 1, std::vector<int>{0}, [](SPixelComplexU32& p, int) { p.vPx = {UINT32_MAX, 0}; }), 4294967295.0},
      {"CPXF64", improctest::ImageOf<SPixelComplexF64>(1, 1, std::vector<int>{0}, [](SPixelComplexF64& p, int) { p.vPx = {0.6, 0.8}; }), 1},
  };
  for (const auto& c : cases) {
    const SRun run = Solve(c.image, {0, 0}, 1);
    ASSERT_EQ("", run.error) << c.name;
    EXPECT_DOUBLE_EQ(c.expected, run.values.at(0)) << c.name;
  }
  // Colour images have no single value, unless no pixel is ever read.
  const CImage2D rgb = improctest::NewImage(2, 2, RGB24);
  const SRun outside = Solve(rgb, {-1, 0, 5, 5}, 2);
  EXPECT_EQ("", outside.error);
  EXPECT_EQ((std::vector<double>{0, 0}), outside.values);
  const SRun inside = Solve(rgb, {-1, 0, 0.5, 0.5, 0, 0}, 3);
  EXPECT_EQ("Unsupported pixel type", inside.error);
  ASSERT_EQ(2u, inside.values.size());
  EXPECT_EQ(0.0, inside.values[0]);
  EXPECT_TRUE(std::isnan(inside.values[1]));
}

TEST(Bilinear, MatchesScipyOnRandomInnerPoints) {
  const uint32_t w = 64, h = 48;
  std::mt19937 gen(1234);
  std::uniform_real_distribution<float> pixel(-1000.0f, 1000.0f);
  std::vector<float> pixels(size_t(w) * h);
  for (auto& p : pixels) p = pixel(gen);
  std::uniform_real_distribution<double> px(0.0, w - 1.0), py(0.0, h - 1.0);
  std::vector<double> xy;
  for (int i = 0; i < 10000; ++i) {
    xy.push_back(px(gen));
    xy.push_back(py(gen));
  }
  // A few exact grid positions and edges too.
  for (double p : {0.0, 1.0, 17.0, 47.0}) {
    xy.push_back(p);
    xy.push_back(p);
    xy.push_back(63.0);
    xy.push_back(p + 0.5 > 47 ? 47 : p + 0.5);
  }
  const SRun run = Solve(Real32(w, h, pixels), xy, xy.size() / 2);
  ASSERT_EQ("", run.error);
  ASSERT_EQ(xy.size() / 2, run.values.size());

  const std::string dir = tqtest::TempDir();
  std::vector<double> image64(pixels.begin(), pixels.end());
  improctest::WriteRaw(dir + "/image.f64", image64);
  improctest::WriteRaw(dir + "/points.f64", xy);
  IMPROC_SCIPY(
      "d = sys.argv[1]\n"
      "img = np.fromfile(d + '/image.f64').reshape(48, 64)\n"
      "p = np.fromfile(d + '/points.f64').reshape(-1, 2)\n"
      "v = scipy.ndimage.map_coordinates(img, [p[:, 1], p[:, 0]], order=1)\n"
      "v.astype(np.float64).tofile(d + '/expected.f64')\n");
  const auto expected = improctest::ReadRaw<double>(dir + "/expected.f64");
  improctest::ExpectClose(expected, run.values, improctest::Relative1e9,
                          [&xy](size_t i) { return std::to_string(xy[2 * i]) + "," + std::to_string(xy[2 * i + 1]); });
}

}  // namespace
