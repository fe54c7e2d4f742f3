// IMAGE2D::MEAN_F32, _F64, _U32, _U64 and IMAGE2D::MEAN_MOS as callers reach them, by name: the
// three means in each result type, non-finite pixels, the buffer's capacity and content, refused
// pixel types, the region's checks and the shape mask.
#include <cmath>
#include <limits>

#include "en_image2d_mean_support.h"

namespace {

using namespace en_image2d_test;


class EnImage2DMean : public CEnImage2D {
 protected:
  // IMAGE2D::MEAN_<suffix of R> over the window into a fresh buffer of three values.
  template <typename R>
  CExpected<std::vector<R>> mean(const CImage2D& image, SWin w, bool skip = false) {
    tqcore::CHeapBuffer out = Holding(3 * sizeof(R), 0);
    CExpected<bool> done = meanInto<R>(image, w, skip, out);
    if (done.isError()) return done.error();
    EXPECT_EQ(3 * sizeof(R), Count(out));
    return Triple<R>(out);
  }
  template <typename R>
  CExpected<bool> meanInto(const CImage2D& image, SWin w, bool skip, tqcore::CBuffer& out) {
    return op<MeanOp>((std::string("IMAGE2D::MEAN_") + SuffixOf<R>()).c_str())(image, w.x0, w.x1, w.y0, w.y1, skip,
                                                                                 out);
  }
  CExpected<std::vector<float>> mosaic(const CImage2D& image, bool skipNonFinite, bool skipZero) {
    tqcore::CHeapBuffer out = Holding(12, 0);
    const SWin w = WholeOf(image);
    CExpected<bool> done =
        op<MosaicOp>("IMAGE2D::MEAN_MOS")(image, w.x0, w.x1, w.y0, w.y1, skipNonFinite, skipZero, out);
    if (done.isError()) return done.error();
    EXPECT_EQ(12u, Count(out));
    return Triple<float>(out);
  }
};

TEST_F(EnImage2DMean, ThreeMeansInEachResultType) {
  const CImage2D cpxi16 = ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{3, -4}}}});
  ExpectTriple<float>({3, -4, 5}, ValueOf(mean<float>(cpxi16, {0, 0, 0, 0})));
  ExpectTriple<double>({3, -4, 5}, ValueOf(mean<double>(cpxi16, {0, 0, 0, 0})));
  ExpectTriple<unsigned int>({3, 4294967292u, 5}, ValueOf(mean<unsigned int>(cpxi16, {0, 0, 0, 0})));
  ExpectTriple<uint64_t>({3, 18446744073709551612ull, 5}, ValueOf(mean<uint64_t>(cpxi16, {0, 0, 0, 0})));

  const CImage2D real32 = ImageOf<SPixelF32>(2, 2, {{1}, {2}, {3}, {-10}});
  ExpectTriple<float>({-1, 0, -1}, ValueOf(mean<float>(real32, {0, 1, 0, 1})));
  ExpectTriple<unsigned int>({4294967295u, 0, 4294967295u}, ValueOf(mean<unsigned int>(real32, {0, 1, 0, 1})));
  ExpectTriple<uint64_t>({18446744073709551615ull, 0, 18446744073709551615ull},
                         ValueOf(mean<uint64_t>(real32, {0, 1, 0, 1})));
  // One column, one row: the window's ends are included.
  ExpectTriple<double>({-10, 0, -10}, ValueOf(mean<double>(real32, {1, 1, 1, 1})));

  const CImage2D gray8 = ImageOf<SPixelGray8>(2, 1, {{1}, {2}});
  ExpectTriple<float>({1.5f, 0, 1.5f}, ValueOf(mean<float>(gray8, {0, 1, 0, 0})));
  ExpectTriple<unsigned int>({1, 0, 1}, ValueOf(mean<unsigned int>(gray8, {0, 1, 0, 0})));

  const CImage2D cpxf32 = ImageOf<SPixelComplexF32>(2, 1, {SPixelComplexF32{{{1, 2}}}, SPixelComplexF32{{{3, -4}}}});
  ExpectTriple<double>({2, -1, (std::sqrt(5.0) + 5) / 2}, ValueOf(mean<double>(cpxf32, {0, 1, 0, 0})));
}

TEST_F(EnImage2DMean, NonFinitePixelsAreSkippedOrDecideAllThreeValues) {
  const double nan = kNaN, inf = kInf;
  const struct {
    std::vector<SPixelF64> pixels;
    bool skip;
    double f64;       // all three (the middle one is 0 for a finite mean)
    unsigned int u32;
    uint64_t u64;
    size_t lines;     // "ERROR nan or Inf." lines
  } cases[] = {
      {{{2}, {nan}, {4}}, true, 3, 3, 3, 1},
      {{{nan}, {inf}}, true, nan, 0, k2p63, 2},
      {{{2}, {nan}, {inf}}, false, nan, 0, k2p63, 1},
      {{{2}, {-inf}, {nan}}, false, inf, 0, k2p63, 1},
      {{{inf}}, false, inf, 0, k2p63, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixels.size() << " pixels, skip " << c.skip << ", " << c.f64);
    const CImage2D image = ImageOf<SPixelF64>(static_cast<uint32_t>(c.pixels.size()), 1, c.pixels);
    std::vector<double> f64;
    const std::vector<std::string> lines =
        DebugLines("ERROR nan or Inf.", [&] { f64 = ValueOf(mean<double>(image, WholeOf(image), c.skip)); });
    EXPECT_EQ(c.lines, lines.size());
    const bool finite = std::isfinite(c.f64);
    ExpectTriple<double>({c.f64, finite ? 0.0 : c.f64, c.f64}, f64);
    ExpectTriple<unsigned int>({c.u32, 0, c.u32}, ValueOf(mean<unsigned int>(image, WholeOf(image), c.skip)));
    ExpectTriple<uint64_t>({c.u64, finite ? 0 : k2p63, c.u64}, ValueOf(mean<uint64_t>(image, WholeOf(image), c.skip)));
  }
  // A NaN part of a complex pixel gives NaN, an infinite one +Inf.
  const CImage2D nanPart = ImageOf<SPixelComplexF32>(1, 1, {SPixelComplexF32{{{1, std::nanf("")}}}});
  ExpectTriple<double>({nan, nan, nan}, ValueOf(mean<double>(nanPart, {0, 0, 0, 0})));
  const CImage2D infPart = ImageOf<SPixelComplexF32>(1, 1, {SPixelComplexF32{{{1, -HUGE_VALF}}}});
  ExpectTriple<float>({HUGE_VALF, HUGE_VALF, HUGE_VALF}, ValueOf(mean<float>(infPart, {0, 0, 0, 0})));
}

TEST_F(EnImage2DMean, TheBufferMustHoldThreeValuesAndTheRestStaysZero) {
  const CImage2D image = ImageOf<SPixelGray8>(2, 1, {{1}, {2}});
  const char* const kRoom = "Error. The output buffer must contain at least three values.";
  for (uint64_t capacity : {11, 12}) {
    tqcore::CHeapBuffer out = Holding(capacity, 0);
    EXPECT_EQ(capacity < 12 ? kRoom : "", ErrorOf(meanInto<unsigned int>(image, {0, 1, 0, 0}, false, out)));
    if (capacity < 12) {
      EXPECT_EQ(std::vector<uint8_t>(capacity, 0), Capacity(out));  // zeroed even on failure
    }
  }
  for (uint64_t capacity : {23, 24}) {
    tqcore::CHeapBuffer out = Holding(capacity, 0);
    EXPECT_EQ(capacity < 24 ? kRoom : "", ErrorOf(meanInto<double>(image, {0, 1, 0, 0}, false, out)));
  }
  // Room for more: the bytes behind the three values are zero.
  tqcore::CHeapBuffer wide = Holding(16, 0);
  ASSERT_TRUE(ValueOf(meanInto<float>(image, {0, 1, 0, 0}, false, wide)));
  EXPECT_EQ(12u, Count(wide));
  ExpectTriple<float>({1.5f, 0, 1.5f}, Triple<float>(wide));
  const std::vector<uint8_t> bytes = Capacity(wide);
  EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
  // Behind content: the values follow it.
  tqcore::CHeapBuffer behind = Holding(24, 12);
  ASSERT_TRUE(ValueOf(meanInto<unsigned int>(image, {0, 1, 0, 0}, false, behind)));
  EXPECT_EQ(24u, Count(behind));
  ExpectTriple<unsigned int>({1, 0, 1}, Triple<unsigned int>(behind, 12));
  // NIL and empty buffers are refused by the capacity check, with no bug report.
  tqcore::CHeapBuffer nil;
  EXPECT_EQ(kRoom, ErrorOf(meanInto<double>(image, {0, 1, 0, 0}, false, nil)));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DMean, ThreeValuesThatDoNotFitBehindTheContentAreNotWrittenAtAll) {
  const CImage2D image = ImageOf<SPixelGray8>(2, 1, {{1}, {2}});
  const struct {
    uint64_t capacity, count;
  } cases[] = {{12, 2}, {16, 8}, {12, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.capacity << " / " << c.count);
    tqcore::CHeapBuffer out = Holding(c.capacity, c.count);
    EXPECT_EQ("Request outside boundaries", ErrorOf(meanInto<unsigned int>(image, {0, 1, 0, 0}, false, out)));
    EXPECT_EQ(c.count, Count(out));
    EXPECT_EQ(std::vector<uint8_t>(c.capacity, 0), Capacity(out));
  }
}

TEST_F(EnImage2DMean, RefusedPixelTypesAndRegionsLeaveTheBufferZeroed) {
  const CImage2D rgb = InRAM(2, 1, tqacc::RGB24);
  const CImage2D real = ImageOf<SPixelF32>(2, 1, {{1}, {2}});
  const struct {
    const CImage2D* image;
    SWin w;
    const char* error;
  } cases[] = {
      {&rgb, {0, 1, 0, 0}, "Unsupported pixel type."},
      {&real, {0, 2, 0, 0}, "Error, the xEnd [2] must be less of image width [2]."},
      {&real, {0, 1, 0, 1}, "Error, the yEnd [1] must be less of image height [1]."},
      {&real, {1, 0, 0, 0}, "Error, the xEnd [0] must be higher  than xStart [1]."},
  };
  for (const auto& c : cases) {
    for (const char* suffix : {"F32", "F64", "U32", "U64"}) {
      SCOPED_TRACE(std::string(suffix) + " " + c.error);
      tqcore::CHeapBuffer out = Holding(24, 24);
      EXPECT_EQ(c.error, ErrorOf(op<MeanOp>((std::string("IMAGE2D::MEAN_") + suffix).c_str())(
                             *c.image, c.w.x0, c.w.x1, c.w.y0, c.w.y1, false, out)));
      EXPECT_EQ(std::vector<uint8_t>(24, 0), Capacity(out));
      EXPECT_EQ(24u, Count(out));
    }
  }
  tqcore::CHeapBuffer out = Holding(24, 0);
  EXPECT_EQ("Unsupported pixel type.", ErrorOf(op<MeanOp>("IMAGE2D::MEAN_F64")(CImage2D(), 0, 0, 0, 0, false, out)));
}

TEST_F(EnImage2DMean, AnLShapedMaskCountsEachPixelOnce) {
  // 9 x 8 image, the L drawn from (1, 1) with the origin "x" 1, "y" 1 on a sub-image grid.
  std::vector<SPixelF64> pixels(9 * 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i].f8Px = static_cast<double>(i % 13) - 4.0;
  CImage2D image = ImageOf<SPixelF64>(9, 8, pixels);
  MakeRoi(image, LOutline(1, 1));
  ASSERT_FALSE(tqcore::PSet<uint64_t>(image.properties(), "x", 1).isError());
  ASSERT_FALSE(tqcore::PSet<uint64_t>(image.properties(), "y", 1).isError());
  double sum = 0;
  int n = 0;
  for (uint64_t y = 0; y <= 6; ++y)
    for (uint64_t x = 0; x <= 6; ++x)
      if (InL(x, y)) {
        sum += pixels[y * 9 + x].f8Px;
        ++n;
      }
  ASSERT_EQ(33, n);
  ExpectTriple<double>({sum / n, 0, sum / n}, ValueOf(mean<double>(image, {0, 6, 0, 6})));
  // "is_roi" that cannot be read is the result, no fallback to the rectangle.
  ASSERT_FALSE(tqcore::PSet<int32_t>(image.properties(), "is_roi", 1).isError());
  EXPECT_EQ("Type mismatch 5 != 4 for property [is_roi]", ErrorOf(mean<double>(image, {0, 6, 0, 6})));
}

TEST_F(EnImage2DMean, MosaicMeanOfTheNonZeroFinitePixels) {
  const float nan = std::nanf(""), inf = HUGE_VALF;
  const struct {
    std::vector<SPixelF32> pixels;
    bool skipNonFinite, skipZero;
    float value;  // the first and third value
    float middle;
  } cases[] = {
      {{{5}}, false, false, 5, 0},
      {{{-1}, {3}}, false, false, 1, 0},
      {{{2}, {0}, {4}}, false, true, 3, 0},
      {{{2}, {-0.0f}, {4}}, false, true, 3, 0},
      {{{2}, {0}, {4}}, false, false, 2, 0},
      {{{0}, {0}}, false, true, 0, 0},
      {{{0}, {0}}, false, false, 0, 0},
      {{{1}, {nan}, {inf}}, false, false, nan, nan},
      {{{1}, {-inf}, {nan}}, false, false, inf, inf},
      {{{nan}, {-inf}}, true, true, 0, 0},
      {{{nan}, {2}, {0}, {inf}, {4}}, true, true, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixels.size() << " pixels " << c.skipNonFinite << c.skipZero);
    const CImage2D image = ImageOf<SPixelF32>(static_cast<uint32_t>(c.pixels.size()), 1, c.pixels);
    ExpectTriple<float>({c.value, c.middle, c.value}, ValueOf(mosaic(image, c.skipNonFinite, c.skipZero)));
  }
}

TEST_F(EnImage2DMean, MosaicRefusalsComeAfterTheZeroFill) {
  const CImage2D real = ImageOf<SPixelF32>(2, 1, {{1}, {2}});
  const CImage2D real64 = ImageOf<SPixelF64>(2, 1, {{1}, {2}});
  const struct {
    const CImage2D* image;
    SWin w;
    uint64_t capacity;
    const char* error;
  } cases[] = {
      {&real, {0, 1, 0, 0}, 11, "Error. The output buffer must contain at least three values."},
      {&real, {0, 1, 0, 0}, 15, ""},
      {&real64, {0, 1, 0, 0}, 12, "Unsupported pixel type."},
      {&real, {0, 2, 0, 0}, 12, "Error, the xEnd value must be less of image width."},
      {&real, {0, 1, 0, 1}, 12, "Error, the yEnd value must be less of image height."},
      {&real, {1, 0, 0, 0}, 12, "Error, the xEnd value must be higher than xStart."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    tqcore::CHeapBuffer out = Holding(c.capacity, 0);
    EXPECT_EQ(c.error, ErrorOf(op<MosaicOp>("IMAGE2D::MEAN_MOS")(*c.image, c.w.x0, c.w.x1, c.w.y0, c.w.y1, true,
                                                                   true, out)));
    if (*c.error) {
      EXPECT_EQ(std::vector<uint8_t>(c.capacity, 0), Capacity(out));
    }
  }
}

}  // namespace
