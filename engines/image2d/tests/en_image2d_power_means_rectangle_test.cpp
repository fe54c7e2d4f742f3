// IMAGE2D::MEAN_SUM_COL_POW_* and IMAGE2D::MEAN_SUM_ROW_POW_* over a rectangle: values and result
// types, non-finite pixels, the power of complex pixels, and the room the buffer must have.
#include "en_image2d_power_means_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexF32;
using tqacc::SPixelComplexI16;
using tqacc::SPixelComplexU16;
using tqacc::SPixelF32;
using tqacc::SPixelF64;

const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();

class EnImage2DPowerRectangle : public CPowerMeans {
 protected:
  // The one value of line 0 in every result type, through the axis given.
  struct SAll {
    float f4;
    double f8;
    uint32_t u4;
    uint64_t u8;
  };
  SAll all(const char* axis, const CImage2D& image, bool skip) {
    const SWin w = WholeOf(image);
    return {values<float>(axis, image, w, skip, 64, 1)[0], values<double>(axis, image, w, skip, 64, 1)[0],
            values<uint32_t>(axis, image, w, skip, 64, 1)[0], values<uint64_t>(axis, image, w, skip, 64, 1)[0]};
  }
};

TEST_F(EnImage2DPowerRectangle, ColumnMeansInEveryResultType) {
  const CImage2D column = ImageOf<SPixelF32>(1, 2, {{3.0f}, {4.0f}});
  const SAll v = all("COL", column, false);
  EXPECT_EQ(12.5f, v.f4);
  EXPECT_EQ(12.5, v.f8);
  EXPECT_EQ(12u, v.u4);
  EXPECT_EQ(12u, v.u8);
  // The same pixels as a row.
  const SAll r = all("ROW", ImageOf<SPixelF32>(2, 1, {{3.0f}, {4.0f}}), false);
  EXPECT_EQ(12.5, r.f8);
  EXPECT_EQ(12u, r.u4);
  // Several columns, each its own mean: columns (1, 3) and (2, 4).
  const CImage2D two = ImageOf<SPixelF32>(2, 2, {{1.0f}, {2.0f}, {3.0f}, {4.0f}});
  EXPECT_EQ((std::vector<double>{5.0, 10.0}), (values<double>("COL", two, WholeOf(two), false, 2, 2)));
  EXPECT_EQ((std::vector<double>{2.5, 12.5}), (values<double>("ROW", two, WholeOf(two), false, 2, 2)));
}

TEST_F(EnImage2DPowerRectangle, NonFinitePixelsSettleTheirLineOrAreSkipped) {
  const struct {
    const char* name;
    std::vector<SPixelF32> pixels;
    bool skip;
    double f8;
    uint32_t u4;
    uint64_t u8;
    size_t lines;  // debug lines logged
  } cases[] = {
      {"3 NaN 4 skipped", {{3.0f}, {kNaNf}, {4.0f}}, true, 25.0 / 3.0, 8, 8, 1},
      {"3 NaN 4 kept", {{3.0f}, {kNaNf}, {4.0f}}, false, kNaN, 0, k2p63, 1},
      {"3 -inf NaN: the NaN is not read", {{3.0f}, {-kInff}, {kNaNf}}, false, kInf, 0, k2p63, 1},
      {"every pixel skipped", {{kNaNf}, {kInff}}, true, 0.0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t n = uint32_t(c.pixels.size());
    for (const char* axis : {"COL", "ROW"}) {
      SCOPED_TRACE(axis);
      const CImage2D image = 0 == strcmp(axis, "COL") ? ImageOf<SPixelF32>(1, n, c.pixels) : ImageOf<SPixelF32>(n, 1, c.pixels);
      SAll v{};
      const std::vector<std::string> logged =
          DebugLines("ERROR nan or Inf.", [&] { v.f8 = values<double>(axis, image, WholeOf(image), c.skip, 1, 1)[0]; });
      EXPECT_EQ(c.lines, logged.size());
      if (std::isnan(c.f8)) EXPECT_EQ(BitsOf(kNaN), BitsOf(v.f8));
      else EXPECT_EQ(c.f8, v.f8);
      EXPECT_EQ(c.u4, (values<uint32_t>(axis, image, WholeOf(image), c.skip, 1, 1)[0]));
      EXPECT_EQ(c.u8, (values<uint64_t>(axis, image, WholeOf(image), c.skip, 1, 1)[0]));
    }
  }
  // A finite pixel whose square leaves the double range is no non-finite pixel: no debug line.
  const CImage2D huge = ImageOf<SPixelF64>(1, 1, {{1e200}});
  double v = 0;
  EXPECT_TRUE(DebugLines("ERROR nan or Inf.", [&] { v = values<double>("COL", huge, {0, 0, 0, 0}, false, 1, 1)[0]; })
                  .empty());
  EXPECT_EQ(kInf, v);
  EXPECT_EQ(0u, (values<uint32_t>("COL", huge, {0, 0, 0, 0}, false, 1, 1)[0]));
  EXPECT_EQ(k2p63, (values<uint64_t>("COL", huge, {0, 0, 0, 0}, false, 1, 1)[0]));
  // A later column still adds after an earlier one settled.
  const CImage2D two = ImageOf<SPixelF32>(2, 2, {{kNaNf}, {1.0f}, {2.0f}, {3.0f}});
  const std::vector<double> cols = values<double>("COL", two, WholeOf(two), false, 2, 2);
  EXPECT_TRUE(std::isnan(cols[0]));
  EXPECT_EQ(5.0, cols[1]);
  // Three powers of 4 and one non-finite pixel, skipped: the divisor counts the window.
  const CImage2D row = ImageOf<SPixelF32>(4, 1, {{2.0f}, {-2.0f}, {kInff}, {2.0f}});
  EXPECT_EQ(3.0, (values<double>("ROW", row, WholeOf(row), true, 1, 1)[0]));
}

TEST_F(EnImage2DPowerRectangle, ThePowerIsTheSquareOfTheDoubleMagnitude) {
  const SAll a = all("ROW", ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{2, 3}}}}), false);
  EXPECT_EQ(12u, a.u4);
  EXPECT_EQ(13.0f, a.f4);
  EXPECT_EQ(12.999999999999998, a.f8);
  EXPECT_EQ(12u, a.u8);
  const SAll b = all("COL", ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{1, 1}}}}), false);
  EXPECT_EQ(2.0000000000000004, b.f8);
  EXPECT_EQ(2u, b.u4);
  EXPECT_EQ(2147483648.0000005,
            all("ROW", ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{-32768, -32768}}}}), false).f8);
  EXPECT_EQ(8589672449u, all("COL", ImageOf<SPixelComplexU16>(1, 1, {SPixelComplexU16{{{65535, 65535}}}}), false).u8);
  // NaN is stored as the positive quiet NaN, whatever the pixel's sign; (-inf, 1) gives +inf.
  for (float nan : {kNaNf, -kNaNf}) {
    const SAll n = all("ROW", ImageOf<SPixelF32>(1, 1, {{nan}}), false);
    EXPECT_EQ(0x7FC00000u, BitsOf(n.f4));
    EXPECT_EQ(0x7FF8000000000000u, BitsOf(n.f8));
  }
  const SAll inf = all("ROW", ImageOf<SPixelComplexF32>(1, 1, {SPixelComplexF32{{{-kInff, 1.0f}}}}), false);
  EXPECT_EQ(kInff, inf.f4);
  EXPECT_EQ(kInf, inf.f8);
  // Means near the ends of the unsigned types: the integer part, or 2^63 beyond 2^64.
  const double justBelow = std::sqrt(4294967295.9);
  EXPECT_EQ(4294967295u, all("COL", ImageOf<SPixelF64>(1, 1, {{justBelow}}), false).u4);
  const double m = 3037000500.0;
  EXPECT_EQ(static_cast<uint64_t>(static_cast<long double>(m * m)),
            all("COL", ImageOf<SPixelF64>(1, 1, {{m}}), false).u8);
  EXPECT_LT(k2p63, all("COL", ImageOf<SPixelF64>(1, 1, {{m}}), false).u8);
  const SAll beyond = all("COL", ImageOf<SPixelF64>(1, 1, {{5e9}}), false);
  EXPECT_EQ(k2p63, beyond.u8);
  EXPECT_EQ(0u, beyond.u4);
  // The square of 65536 and of 70000 in the unsigned types.
  const SAll big = all("COL", ImageOf<SPixelF32>(1, 1, {{65536.0f}}), false);
  EXPECT_EQ(0u, big.u4);
  EXPECT_EQ(4294967296u, big.u8);
}

TEST_F(EnImage2DPowerRectangle, LineKLandsAtElementKAndEveryValueFitsWhole) {
  std::vector<SPixelF32> pixels(10);
  for (int i = 0; i < 10; ++i) pixels[i].f4Px = float(i + 1);
  for (const char* axis : {"COL", "ROW"}) {
    SCOPED_TRACE(axis);
    const bool col = 0 == strcmp(axis, "COL");
    const CImage2D image = col ? ImageOf<SPixelF32>(10, 1, pixels) : ImageOf<SPixelF32>(1, 10, pixels);
    const SWin w36 = col ? SWin{3, 5, 0, 0} : SWin{0, 0, 3, 5};
    tqcore::CHeapBuffer out = Fresh(24);
    ASSERT_EQ("", ErrorOf(mean<uint32_t>(axis, image, w36, false, out)));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 16, 25, 36}), ValuesIn<uint32_t>(out, 6));
    EXPECT_EQ(24u, Count(out));
    const char* room = col ? "Error. The input arrayis not big enough to contain the result."
                           : "Error. The input array is not big enough to contain the result.";
    const SWin all = WholeOf(image);
    for (uint64_t bytes : {36u, 38u}) {
      SCOPED_TRACE(bytes);
      tqcore::CHeapBuffer small = Fresh(bytes);
      EXPECT_EQ(room, ErrorOf(mean<uint32_t>(axis, image, all, false, small)));
      EXPECT_EQ(std::vector<uint8_t>(bytes, 0), Capacity(small));
    }
    tqcore::CHeapBuffer exact = Fresh(40);
    ASSERT_EQ("", ErrorOf(mean<uint32_t>(axis, image, all, false, exact)));
    EXPECT_EQ(100u, ValuesIn<uint32_t>(exact, 10)[9]);
    EXPECT_EQ(40u, Count(exact));
  }
}

TEST_F(EnImage2DPowerRectangle, BuffersWithoutStorageAndBadWindowsAreErrors) {
  const CImage2D image = ImageOf<SPixelF32>(2, 2, {{1.0f}, {2.0f}, {3.0f}, {4.0f}});
  tqcore::CBuffer nil;
  EXPECT_EQ("Error. The input arrayis not big enough to contain the result.",
            ErrorOf(mean<float>("COL", image, {0, 1, 0, 1}, false, nil)));
  EXPECT_EQ("Error. The input array is not big enough to contain the result.",
            ErrorOf(mean<float>("ROW", image, {0, 1, 0, 1}, false, nil)));
  const struct {
    SWin w;
    const char* error;
  } cases[] = {
      {{0, 2, 0, 1}, "Error, the xEnd value must be less of image width."},
      {{0, 1, 0, 2}, "Error, the yEnd value must be less of image height."},
      {{1, 0, 0, 1}, "Error, the xEnd value must be higher than xStart."},
      {{0, 1, 1, 0}, "Error, the yEnd value must be higher than yStart."},
  };
  for (const auto& c : cases)
    for (const char* axis : {"COL", "ROW"}) {
      tqcore::CHeapBuffer out = Fresh(64);
      EXPECT_EQ(c.error, ErrorOf(mean<double>(axis, image, c.w, false, out))) << axis;
    }
  tqcore::CHeapBuffer out = Fresh(64);
  EXPECT_EQ("Unsupported pixel type.", ErrorOf(mean<double>("COL", CImage2D(), {0, 0, 0, 0}, false, out)));
  EXPECT_EQ(std::vector<uint8_t>(64, 0), Capacity(out));
  EXPECT_EQ(0u, Count(out));
  // The rows keep the buffer's count: the first zero value lands behind it.
  tqcore::CHeapBuffer kept = Buffer(64);
  EXPECT_EQ("Request outside boundaries", ErrorOf(mean<double>("ROW", image, {0, 1, 0, 1}, false, kept)));
}

}  // namespace
