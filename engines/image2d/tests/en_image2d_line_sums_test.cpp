// IMAGE2D::SUM_COL_* and IMAGE2D::SUM_ROW_* over a rectangle, as callers reach them by name: where
// the sums land, the outputs' room, values and result types, non-finite pixels, repeated calls
// on full outputs, refused pixel types and outputs without storage.
#include <cmath>
#include <limits>

#include "en_image2d_line_sums_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexI16;
using tqacc::SPixelComplexU16;
using tqacc::SPixelF32;
using tqacc::SPixelF64;

const char* const kAxes[] = {"COL", "ROW"};
const char* const kModuleRoom = "Error. The input array for module sums is not big enough to contain the result.";
const char* const kRealRoom = "Error. The input array for real sums is not big enough to contain the result.";
const char* const kComplexRoom = "Error. The input array for complex sums is not big enough to contain the result.";

class EnImage2DLineSums : public CLineSums {};

// A 5 x 4 REAL64 image whose pixel (x, y) holds 10 y + x + 1.
CImage2D Counting() {
  std::vector<SPixelF64> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) px.push_back({double(10 * y + x + 1)});
  return ImageOf<SPixelF64>(5, 4, px);
}

TEST_F(EnImage2DLineSums, EachLineLandsAtItsOwnIndexAfterTheLeadingZeroAppend) {
  const CImage2D image = Counting();
  const struct {
    const char* axis;
    SWin w;
    std::vector<double> module;  // every element of the capacity
    uint64_t count;              // elements counted afterwards
  } cases[] = {
      {"COL", {2, 2, 1, 1}, {0, 0, 13, 0, 0}, 3},
      {"ROW", {2, 2, 1, 1}, {0, 13, 0, 0, 0}, 2},
      {"COL", {1, 3, 0, 3}, {0, 2 + 12 + 22 + 32, 3 + 13 + 23 + 33, 4 + 14 + 24 + 34, 0}, 4},
      {"ROW", {1, 3, 2, 3}, {0, 0, 22 + 23 + 24, 32 + 33 + 34, 0}, 4},
      {"COL", {0, 4, 3, 3}, {31, 32, 33, 34, 35}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " from " + std::to_string(c.w.x0) + "," + std::to_string(c.w.y0));
    SLineOutputs o(5 * sizeof(double));
    ASSERT_TRUE(ValueOf(sums<double>(c.axis, image, c.w, false, o)));
    EXPECT_EQ(c.module, Elements<double>(o.module, true));
    EXPECT_EQ(c.module, Elements<double>(o.real, true));  // real records: the real sum is the module sum
    EXPECT_EQ(std::vector<double>(5, 0.0), Elements<double>(o.imag, true));
    for (const auto* b : {&o.module, &o.real, &o.imag}) EXPECT_EQ(c.count * sizeof(double), Count(*b));
  }
}

TEST_F(EnImage2DLineSums, OutputsWithoutRoomForTheLastLineAreRefusedInModuleRealComplexOrder) {
  const CImage2D image = Counting();
  const struct {
    uint64_t module, real, imag;  // elements of room; the last line is 3
    const char* error;
  } cases[] = {{3, 3, 3, kModuleRoom}, {4, 3, 3, kRealRoom}, {4, 4, 3, kComplexRoom},
               {3, 4, 4, kModuleRoom}, {4, 3, 2, kRealRoom}, {4, 4, 4, ""}};
  for (const char* axis : kAxes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(axis) + " " + c.error);
      SLineOutputs o(c.module * 4, c.real * 4, c.imag * 4);
      EXPECT_EQ(c.error, ErrorOf(sums<float>(axis, image, {1, 3, 0, 3}, false, o)));
      if (*c.error) {
        EXPECT_EQ(0u, Count(o.module) + Count(o.real) + Count(o.imag));
      }
    }
  }
  // Two bytes beyond the last element: no sum is written there.
  for (const char* axis : kAxes) {
    SLineOutputs o(4 * sizeof(double) + 2);
    ASSERT_TRUE(ValueOf(sums<double>(axis, image, {0, 3, 0, 3}, false, o)));
    const std::vector<uint8_t> bytes = Capacity(o.module);
    EXPECT_EQ(0, bytes[32] | bytes[33]) << axis;
    EXPECT_EQ(32u, Count(o.module));
  }
}

TEST_F(EnImage2DLineSums, ValuesAndResultTypes) {
  // Each case is one line of two pixels (a column for COL, a row for ROW) or a single pixel.
  const double kInf = std::numeric_limits<double>::infinity();
  const CImage2D colReal = ImageOf<SPixelF32>(1, 2, {{-2.5f}, {1.0f}});
  const CImage2D rowReal = ImageOf<SPixelF32>(2, 1, {{-1.0f}, {2.0f}});
  const CImage2D rowInf = ImageOf<SPixelF32>(2, 1, {{3.0f}, {-std::numeric_limits<float>::infinity()}});
  const CImage2D cpxi16 = ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{-3, 4}}}});
  const CImage2D cpxu16 = ImageOf<SPixelComplexU16>(1, 1, {SPixelComplexU16{{{65535, 65535}}}});
  const struct {
    const char* axis;
    const CImage2D* image;
    double module, real, imag;
  } cases[] = {{"COL", &colReal, -1.5, -1.5, 0},
               {"ROW", &rowReal, 1, 1, 0},
               {"ROW", &rowInf, kInf, kInf, kInf},
               {"COL", &cpxi16, 5, -3, 4},
               {"ROW", &cpxi16, 5, -3, 4},
               {"COL", &cpxu16, 92680.48581012078, 65535, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.module));
    SLineOutputs o(8);
    ASSERT_TRUE(ValueOf(sums<double>(c.axis, *c.image, WholeOf(*c.image), false, o)));
    EXPECT_EQ((std::vector<double>{c.module, c.real, c.imag}),
              (std::vector<double>{Elements<double>(o.module)[0], Elements<double>(o.real)[0],
                                   Elements<double>(o.imag)[0]}));
  }
  // Negative sums wrap in the unsigned results; float rounds to nearest.
  for (const char* axis : kAxes) {
    SLineOutputs u32(4), u64(8), f32(4);
    ASSERT_TRUE(ValueOf(sums<uint32_t>(axis, cpxi16, {0, 0, 0, 0}, false, u32)));
    ASSERT_TRUE(ValueOf(sums<uint64_t>(axis, cpxi16, {0, 0, 0, 0}, false, u64)));
    ASSERT_TRUE(ValueOf(sums<float>(axis, cpxu16, {0, 0, 0, 0}, false, f32)));
    EXPECT_EQ((std::vector<uint32_t>{5, 4294967293u, 4}),
              (std::vector<uint32_t>{Elements<uint32_t>(u32.module)[0], Elements<uint32_t>(u32.real)[0],
                                     Elements<uint32_t>(u32.imag)[0]}));
    EXPECT_EQ((std::vector<uint64_t>{5, 18446744073709551613ull, 4}),
              (std::vector<uint64_t>{Elements<uint64_t>(u64.module)[0], Elements<uint64_t>(u64.real)[0],
                                     Elements<uint64_t>(u64.imag)[0]}));
    EXPECT_EQ(92680.484375f, Elements<float>(f32.module)[0]);
  }
}

TEST_F(EnImage2DLineSums, ANonFinitePixelEndsItsLineUnlessSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // 3 x 3; line 1 of the axis holds 1, NaN, inf; the other lines 1, 2, 3.
  const auto image = [&](bool columns) {
    std::vector<SPixelF32> px(9);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const float v = 1 == a ? (0 == b ? 1.0f : 1 == b ? nan : inf) : float(b + 1);
        px[columns ? b * 3 + a : a * 3 + b] = {v};
      }
    return ImageOf<SPixelF32>(3, 3, px);
  };
  for (const char* axis : kAxes) {
    SCOPED_TRACE(axis);
    const CImage2D img = image(0 == std::strcmp(axis, "COL"));
    SLineOutputs f64(24), u32(12), u64(24), skipped(24);
    const auto kept = DebugLines("ERROR nan or Inf.", [&] {
      ASSERT_TRUE(ValueOf(sums<double>(axis, img, {0, 2, 0, 2}, false, f64)));
    });
    EXPECT_EQ(1u, kept.size()) << "the pixel after the NaN is not read";
    const auto logged = DebugLines("ERROR nan or Inf.", [&] {
      ASSERT_TRUE(ValueOf(sums<double>(axis, img, {0, 2, 0, 2}, true, skipped)));
    });
    EXPECT_EQ(2u, logged.size());
    ASSERT_TRUE(ValueOf(sums<uint32_t>(axis, img, {0, 2, 0, 2}, false, u32)));
    ASSERT_TRUE(ValueOf(sums<uint64_t>(axis, img, {0, 2, 0, 2}, false, u64)));
    for (const auto* b : {&f64.module, &f64.real, &f64.imag}) {
      const std::vector<double> v = Elements<double>(*b);
      EXPECT_EQ(6.0 * (b != &f64.imag), v[0]);
      EXPECT_TRUE(std::isnan(v[1])) << v[1];
      EXPECT_EQ(6.0 * (b != &f64.imag), v[2]);
    }
    EXPECT_EQ((std::vector<double>{6, 1, 6}), Elements<double>(skipped.module));
    EXPECT_EQ((std::vector<double>{0, 0, 0}), Elements<double>(skipped.imag));
    EXPECT_EQ((std::vector<uint32_t>{6, 0, 6}), Elements<uint32_t>(u32.real));
    EXPECT_EQ((std::vector<uint64_t>{6, uint64_t{1} << 63, 6}), Elements<uint64_t>(u64.module));
    EXPECT_EQ((std::vector<uint64_t>{0, uint64_t{1} << 63, 0}), Elements<uint64_t>(u64.imag));
  }
}

TEST_F(EnImage2DLineSums, ASecondCallOnFullOutputsStopsAtTheLeadingAppend) {
  const CImage2D image = Counting();
  for (const char* axis : kAxes) {
    SCOPED_TRACE(axis);
    SLineOutputs o(4 * sizeof(double));
    ASSERT_TRUE(ValueOf(sums<double>(axis, image, {0, 3, 0, 3}, false, o)));
    EXPECT_EQ("Request outside boundaries", ErrorOf(sums<double>(axis, image, {0, 3, 0, 3}, false, o)));
    EXPECT_EQ(std::vector<double>(4, 0.0), Elements<double>(o.module)) << "zeroed, nothing summed";
    EXPECT_EQ(32u, Count(o.real));
  }
}

TEST_F(EnImage2DLineSums, RefusedPixelTypesLeaveTheOutputsZeroed) {
  // (A LYNF32 image has no pixel depth and cannot be made in RAM; RGBA stands for another refused type.)
  const CImage2D images[] = {InRAM(2, 2, tqacc::RGB24), InRAM(2, 2, tqacc::RGBA), CImage2D()};
  for (const char* axis : kAxes) {
    for (const CImage2D& image : images) {
      SCOPED_TRACE(axis);
      SLineOutputs o(1);
      o.module = Buffer(16), o.real = Buffer(16), o.imag = Buffer(12);
      EXPECT_EQ("Unsupported pixel type.", ErrorOf(sums<float>(axis, image, {0, 1, 0, 1}, false, o)));
      for (const auto* b : {&o.module, &o.real, &o.imag}) {
        EXPECT_EQ(std::vector<uint8_t>(Count(*b), 0), Capacity(*b));
        EXPECT_EQ(b == &o.imag ? 12u : 16u, Count(*b));
      }
    }
  }
}

TEST_F(EnImage2DLineSums, OutputsWithoutStorageGiveTheirRoomMessageAndNoBugReport) {
  const CImage2D image = Counting();
  const struct {
    bool nil[3];
    const char* error;
  } cases[] = {{{true, false, false}, kModuleRoom},
               {{false, true, true}, kRealRoom},
               {{false, false, true}, kComplexRoom}};
  for (const char* axis : kAxes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(axis) + " " + c.error);
      SLineOutputs o(32);
      o.real = Buffer(32);
      if (c.nil[0]) o.module = tqcore::CHeapBuffer();
      if (c.nil[1]) o.real = tqcore::CHeapBuffer();
      if (c.nil[2]) o.imag = tqcore::CHeapBuffer();
      EXPECT_EQ(c.error, ErrorOf(sums<double>(axis, image, {0, 3, 0, 3}, false, o)));
      if (!c.nil[1]) {
        EXPECT_EQ(std::vector<uint8_t>(32, 0xAB), Capacity(o.real)) << "nothing touched";
      }
      EXPECT_TRUE(tqtest::Reports().empty());
    }
  }
}

TEST_F(EnImage2DLineSums, WindowChecksUseTheValueMessages) {
  const CImage2D image = Counting();
  const struct {
    SWin w;
    const char* error;
  } cases[] = {{{0, 5, 0, 3}, "Error, the xEnd value must be less of image width."},
               {{6, 5, 0, 3}, "Error, the xEnd value must be less of image width."},
               {{0, 4, 0, 4}, "Error, the yEnd value must be less of image height."},
               {{3, 2, 0, 3}, "Error, the xEnd value must be higher than xStart."},
               {{0, 4, 3, 2}, "Error, the yEnd value must be higher than yStart."}};
  for (const char* axis : kAxes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(axis) + " " + c.error);
      SLineOutputs o(64);
      EXPECT_EQ(c.error, ErrorOf(sums<uint64_t>(axis, image, c.w, false, o)));
      EXPECT_EQ(0u, Count(o.module) + Count(o.real) + Count(o.imag));
    }
  }
}

TEST_F(EnImage2DLineSums, ErrorsNameTheStepThatFailed) {
  const CImage2D image = Counting();
  const struct {
    const char* axis;
    CImage2D image;
    SWin w;
    const char* module;
    const char* function;
  } cases[] = {{"COL", image, {0, 5, 0, 3}, "improc_tool", "tqimproc::colSum"},
               {"ROW", image, {0, 5, 0, 3}, "improc_tool", "tqimproc::rowSum"},
               {"COL", InRAM(1, 1, tqacc::RGB24), {0, 0, 0, 0}, "en_image2d_image_tool", "tq_en_image2d::sumCol"},
               {"ROW", InRAM(1, 1, tqacc::RGB24), {0, 0, 0, 0}, "en_image2d_image_tool", "tq_en_image2d::sumRow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    SLineOutputs o(64);
    CExpected<bool> r = sums<double>(c.axis, c.image, c.w, false, o);
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(c.module, std::string(r.error().module()).substr(0, std::strlen(c.module)));
    EXPECT_STREQ(c.function, r.error().function());
  }
}

}  // namespace
