// The reductions as callers reach them, by name: IMAGE2D::IMAGE_* and IMAGE2D::SUM_* (values,
// result types, suffixes that refuse a pixel type, non-finite pixels, a grey total that does not
// fit) and IMAGE2D::MAX / IMAGE2D::MIN (the type of "value", refused pixel types).
#include <cmath>
#include <limits>

#include "en_image2d_reduction_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexI16;
using tqacc::SPixelComplexI32;
using tqacc::SPixelComplexU16;
using tqacc::SPixelF32;
using tqacc::SPixelGray16;
using tqacc::SPixelGray8;

const char* const kSuffixes[] = {"F32", "F64", "U32", "U64"};
const char* const kRefusals[] = {"Supported only CPXI16 or CPXU16 pixel types.",
                                 "Supported only REAL32, REAL64, CPXI32, CPXU32, CPXF32 or CPXF64 pixel types.",
                                 "Supported only GRAY8 pixel type.", "Supported only GRAY16 pixel type."};

class EnImage2DReduction : public CEnImage2D {
 protected:
  // The value of IMAGE2D::<family>_<suffix of T> over the window, or the error text.
  template <typename T>
  CExpected<T> reduce(const char* family, const CImage2D& image, SWin w, bool skip = false) {
    const char* suffix = std::is_same_v<T, float>      ? "F32"
                         : std::is_same_v<T, double>   ? "F64"
                         : std::is_same_v<T, uint32_t> ? "U32"
                                                       : "U64";
    const std::string name = std::string("IMAGE2D::") + family + "_" + suffix;
    return op<ReduceOp<T>>(name.c_str())(image, w.x0, w.x1, w.y0, w.y1, skip);
  }
  // Every one of the eight names on the image: "" for a value, else the error text.
  std::vector<std::string> refusalsOf(const CImage2D& image) {
    std::vector<std::string> out;
    for (const char* family : {"IMAGE", "SUM"}) {
      out.push_back(ErrorOf(reduce<float>(family, image, {0, 0, 0, 0})));
      out.push_back(ErrorOf(reduce<double>(family, image, {0, 0, 0, 0})));
      out.push_back(ErrorOf(reduce<uint32_t>(family, image, {0, 0, 0, 0})));
      out.push_back(ErrorOf(reduce<uint64_t>(family, image, {0, 0, 0, 0})));
    }
    return out;
  }
};

TEST_F(EnImage2DReduction, SumsAndIntensitiesOfSmallRegions) {
  const CImage2D gray8 = ImageOf<SPixelGray8>(2, 2, {{255}, {255}, {255}, {255}});
  EXPECT_EQ(1020u, ValueOf(reduce<uint32_t>("SUM", gray8, {0, 1, 0, 1})));
  EXPECT_EQ(260100u, ValueOf(reduce<uint32_t>("IMAGE", gray8, {0, 1, 0, 1})));
  const CImage2D cpxi16 = ImageOf<SPixelComplexI16>(1, 1, {SPixelComplexI16{{{3, 4}}}});
  EXPECT_EQ(5.0f, ValueOf(reduce<float>("SUM", cpxi16, {0, 0, 0, 0})));
  EXPECT_EQ(25.0f, ValueOf(reduce<float>("IMAGE", cpxi16, {0, 0, 0, 0})));
  const CImage2D cpxu16 = ImageOf<SPixelComplexU16>(1, 1, {SPixelComplexU16{{{65535, 65535}}}});
  EXPECT_EQ(92680.484375f, ValueOf(reduce<float>("SUM", cpxu16, {0, 0, 0, 0})));
  EXPECT_EQ(8589672450.0f, ValueOf(reduce<float>("IMAGE", cpxu16, {0, 0, 0, 0})));
  const CImage2D gray16 = ImageOf<SPixelGray16>(1, 1, {{65535}});
  EXPECT_EQ(4294836225u, ValueOf(reduce<uint64_t>("IMAGE", gray16, {0, 0, 0, 0})));
  EXPECT_EQ(65535u, ValueOf(reduce<uint64_t>("SUM", gray16, {0, 0, 0, 0})));
  const CImage2D real32 = ImageOf<SPixelF32>(2, 1, {{1.5f}, {-2.5f}});
  EXPECT_EQ(-1.0, ValueOf(reduce<double>("SUM", real32, {0, 1, 0, 0})));
  EXPECT_EQ(8.5, ValueOf(reduce<double>("IMAGE", real32, {0, 1, 0, 0})));
  EXPECT_EQ(-2.5, ValueOf(reduce<double>("SUM", real32, {1, 1, 0, 0})));
  // A finite pixel whose square leaves the float range: +inf, and no non-finite skip.
  const CImage2D big = ImageOf<SPixelF32>(1, 1, {{1e20f}});
  EXPECT_EQ(std::numeric_limits<double>::infinity(), ValueOf(reduce<double>("IMAGE", big, {0, 0, 0, 0}, true)));
  EXPECT_EQ(double(1e20f), ValueOf(reduce<double>("SUM", big, {0, 0, 0, 0})));
}

TEST_F(EnImage2DReduction, TheFirstNonFinitePixelDecidesUnlessSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<SPixelF32> pixels;
    double kept;     // skipNonFinite false
    double skipped;  // true
    size_t lines;    // debug lines with true
  } cases[] = {
      {{{nan}}, std::nan(""), 0.0, 1},
      {{{-inf}}, std::numeric_limits<double>::infinity(), 0.0, 1},
      {{{1.0f}, {-inf}, {nan}, {2.0f}}, std::numeric_limits<double>::infinity(), 3.0, 2},
      {{{1.0f}, {nan}, {inf}, {2.0f}}, std::nan(""), 3.0, 2},
  };
  for (const auto& c : cases) {
    const CImage2D image = ImageOf<SPixelF32>(uint32_t(c.pixels.size()), 1, c.pixels);
    const SWin w = WholeOf(image);
    for (const char* family : {"SUM", "IMAGE"}) {
      SCOPED_TRACE(family);
      double kept = 0, skipped = -1;
      const auto keptLines = DebugLines("ERROR nan or Inf.", [&] { kept = ValueOf(reduce<double>(family, image, w)); });
      const auto lines = DebugLines("ERROR nan or Inf.", [&] { skipped = ValueOf(reduce<double>(family, image, w, true)); });
      if (std::isnan(c.kept)) EXPECT_TRUE(std::isnan(kept)) << kept;
      else EXPECT_EQ(c.kept, kept);
      EXPECT_EQ(1u, keptLines.size());
      if (0 == std::strcmp(family, "SUM")) {
        EXPECT_EQ(c.skipped, skipped);
      }
      EXPECT_EQ(c.lines, lines.size());
    }
  }
}

TEST_F(EnImage2DReduction, EachSuffixRefusesTheOtherPixelTypesWithItsOwnText) {
  const struct {
    tqacc::PixelType type;
    int accepted;  // index of the accepting suffix, -1 for none
  } cases[] = {{tqacc::GRAY8, 2},  {tqacc::GRAY16, 3}, {tqacc::REAL32, 1}, {tqacc::REAL64, 1}, {tqacc::CPXI16, 0},
               {tqacc::CPXU16, 0}, {tqacc::CPXI32, 1}, {tqacc::CPXU32, 1}, {tqacc::CPXF32, 1}, {tqacc::CPXF64, 1},
               {tqacc::RGB24, -1}, {tqacc::RGBA, -1},  {tqacc::RGB16, -1}, {tqacc::BGR24, -1}, {tqacc::ABGR, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const CImage2D image = InRAM(1, 1, c.type);
    std::vector<std::string> expected;
    for (int family = 0; family < 2; ++family)
      for (int s = 0; s < 4; ++s) expected.push_back(s == c.accepted ? "" : kRefusals[s]);
    EXPECT_EQ(expected, refusalsOf(image));
  }
  EXPECT_EQ(std::string(kSuffixes[0]), "F32");
  // A NIL image has no pixel type: refused the same way.
  EXPECT_EQ(kRefusals[1], ErrorOf(reduce<double>("SUM", CImage2D(), {0, 0, 0, 0})));
}

TEST_F(EnImage2DReduction, KernelErrorsReachTheCallerUnchanged) {
  const CImage2D image = InRAM(7, 5, tqacc::REAL32);
  EXPECT_EQ("Error, the xEnd [7] must be less of image width [7].", ErrorOf(reduce<double>("SUM", image, {0, 7, 0, 4})));
  EXPECT_EQ("Error, the yEnd [5] must be less of image height [5].", ErrorOf(reduce<double>("IMAGE", image, {0, 6, 0, 5})));
  EXPECT_EQ("Error, the xEnd [4] must be higher  than xStart [5].", ErrorOf(reduce<double>("SUM", image, {5, 4, 0, 4})));
  EXPECT_EQ("Error, the yEnd [1] must be higher than yStart.", ErrorOf(reduce<double>("IMAGE", image, {0, 6, 2, 1})));
  auto r = reduce<double>("SUM", image, {0, 9, 0, 0});
  ASSERT_TRUE(r.isError());
  const tqcore::CError e = r.error();
  EXPECT_EQ("improc_statistics", std::string(e.module()).substr(0, 17));
  EXPECT_EQ("tqimproc::computeSum", std::string(e.function()));
}

TEST_F(EnImage2DReduction, AGreyTotalBeyondTheResultTypeIsAnError) {
  const CImage2D image = ImageOf<SPixelGray8>(300, 300, std::vector<SPixelGray8>(90000, {255}));
  EXPECT_EQ("Result does not fit the result type", ErrorOf(reduce<uint32_t>("IMAGE", image, WholeOf(image))));
  EXPECT_EQ(22950000u, ValueOf(reduce<uint32_t>("SUM", image, WholeOf(image))));
  // 66,000 pixels still fit (4294967295 / 65025 = 66051.8...).
  EXPECT_EQ(66000u * 65025u, ValueOf(reduce<uint32_t>("IMAGE", image, {0, 299, 0, 219})));
}

// ---- maximum and minimum

class EnImage2DExtremeOp : public CEnImage2D {
 protected:
  CExpected<bool> call(const char* name, const CImage2D& image, CProperties& set, tqcore::CBuffer& b) {
    const SWin w = image.isNIL() ? SWin{0, 0, 0, 0} : WholeOf(image);
    return op<ExtremeOp>(name)(image, w.x0, w.x1, w.y0, w.y1, set, b);
  }
};

TEST_F(EnImage2DExtremeOp, ValueIsStoredWithTheTypeOfThePixelType) {
  CProperties set;
  tqcore::CHeapBuffer b = Buffer(32);
  const CImage2D gray8 = ImageOf<SPixelGray8>(3, 1, {{4}, {255}, {0}});
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MAX", gray8, set, b)));
  EXPECT_EQ(255, tqcore::PGet<uint8_t>(set, "value", 0));
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MIN", gray8, set, b)));
  EXPECT_EQ(0, tqcore::PGet<uint8_t>(set, "value", 9));
  EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{2, 0}}), Records(b));
  const CImage2D gray16 = ImageOf<SPixelGray16>(2, 1, {{65535}, {3}});
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MAX", gray16, set, b)));
  EXPECT_EQ(65535, tqcore::PGet<uint16_t>(set, "value", 0));
  const CImage2D cpxi32 = ImageOf<SPixelComplexI32>(2, 1, {SPixelComplexI32{{{16777217, 0}}}, SPixelComplexI32{{{0, 5}}}});
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MAX", cpxi32, set, b)));
  EXPECT_EQ(16777216.0f, tqcore::PGet<float>(set, "value", 0));
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MIN", cpxi32, set, b)));
  EXPECT_EQ(5.0f, tqcore::PGet<float>(set, "value", 0));
  const CImage2D real64 = ImageOf<tqacc::SPixelF64>(2, 1, {{-0.25}, {-7.5}});
  ASSERT_TRUE(ValueOf(call("IMAGE2D::MAX", real64, set, b)));
  EXPECT_EQ(-0.25, tqcore::PGet<double>(set, "value", 0));
  EXPECT_EQ(1u, set.keyCount());
  // Each pixel type's "value" type; a typed read of another type is a mismatch.
  const struct {
    tqacc::PixelType type;
    uint32_t typeId;
  } types[] = {{tqacc::GRAY8, 8},   {tqacc::GRAY16, 6},  {tqacc::REAL32, 10}, {tqacc::CPXF32, 10},
               {tqacc::CPXI16, 10}, {tqacc::CPXU16, 10}, {tqacc::CPXI32, 10}, {tqacc::CPXU32, 10},
               {tqacc::CPXF64, 11}, {tqacc::REAL64, 11}};
  for (const auto& t : types) {
    SCOPED_TRACE(tqacc::PixelTypeToString(t.type));
    CProperties fresh;
    ASSERT_FALSE(tqcore::PSet<std::string>(fresh, "value", "text").isError());
    ASSERT_TRUE(ValueOf(call("IMAGE2D::MIN", InRAM(2, 2, t.type), fresh, b)));
    EXPECT_EQ(t.typeId, ValueOf(fresh.typeFor("value")));
  }
}

TEST_F(EnImage2DExtremeOp, OtherPixelTypesLeaveTheSetAndTheBufferAlone) {
  for (const char* name : {"IMAGE2D::MAX", "IMAGE2D::MIN"}) {
    for (tqacc::PixelType type : {tqacc::RGB24, tqacc::RGBA, tqacc::RGBF32, tqacc::HSI, tqacc::UNDEF}) {
      SCOPED_TRACE(tqacc::PixelTypeToString(type));
      CProperties set;
      ASSERT_FALSE(tqcore::PSet<int>(set, "value", 12).isError());
      tqcore::CHeapBuffer b = Buffer(32);
      const CImage2D image = tqacc::UNDEF == type ? CImage2D() : InRAM(2, 2, type);
      EXPECT_EQ("Pixel type not supported.", ErrorOf(call(name, image, set, b)));
      EXPECT_EQ(12, tqcore::PGet<int>(set, "value", 0));
      EXPECT_EQ(std::vector<uint8_t>(32, 0xAB), Capacity(b));
      EXPECT_EQ(32u, Count(b));
    }
  }
}

TEST_F(EnImage2DExtremeOp, AFailedScanWritesNoValue) {
  CProperties set;
  tqcore::CHeapBuffer b = Buffer(15);
  const CImage2D image = InRAM(3, 3, tqacc::REAL32);
  EXPECT_EQ("Error. The input buffer must contain at least 1 items capacity to store minimum coordinates (x,y).",
            ErrorOf(call("IMAGE2D::MIN", image, set, b)));
  EXPECT_FALSE(set.contains("value"));
  EXPECT_EQ(std::vector<uint8_t>(15, 0), Capacity(b));
  tqcore::CHeapBuffer room = Buffer(32);
  EXPECT_EQ("Error, the xEnd [3] must be less of image width [3].",
            ErrorOf(op<ExtremeOp>("IMAGE2D::MAX")(image, 0, 3, 0, 2, set, room)));
  EXPECT_FALSE(set.contains("value"));
  EXPECT_EQ(std::vector<uint8_t>(32, 0xAB), Capacity(room));
}

TEST_F(EnImage2DExtremeOp, SkippedPixelsAndDroppedReplicasAreLogged) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const CImage2D image = ImageOf<SPixelF32>(3, 1, {{nan}, {1.0f}, {inf}});
  for (const char* name : {"IMAGE2D::MAX", "IMAGE2D::MIN"}) {
    for (const char* line : {"ERROR: pixel (0,0) is Nan or Inf", "ERROR: pixel (2,0) is Nan or Inf"}) {
      CProperties set;
      tqcore::CHeapBuffer b = Buffer(32);
      EXPECT_EQ(1u, DebugLines(line, [&] { EXPECT_TRUE(ValueOf(call(name, image, set, b))); }).size()) << name << line;
      EXPECT_EQ(1.0f, tqcore::PGet<float>(set, "value", 0));
    }
  }
  // Three equal maxima, room for two: the shape form warns about the third, the rectangle form
  // drops it silently.
  CImage2D ties = ImageOf<SPixelF32>(3, 2, {{4}, {4}, {4}, {1}, {1}, {1}});
  const char* warning = "Find replica maximum in pixel (2,0) with value 4.000000 not stored due to buffer full up";
  CProperties set;
  tqcore::CHeapBuffer b = Buffer(32);
  EXPECT_EQ(0u, DebugLines(warning, [&] { EXPECT_TRUE(ValueOf(call("IMAGE2D::MAX", ties, set, b))); }).size());
  MakeRoi(ties, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  EXPECT_EQ(1u, DebugLines(warning, [&] { EXPECT_TRUE(ValueOf(call("IMAGE2D::MAX", ties, set, b))); }).size());
  EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}, {1, 0}}), Records(b));
}

}  // namespace
