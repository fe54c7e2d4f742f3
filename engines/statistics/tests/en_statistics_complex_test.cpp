// The complex handlers of "STATS": modulus, real and imaginary parts side by side, the zero,
// no-data, finiteness and saturation tests, slots carried over tiles, and 16-bit integers.
#include <cfloat>
#include <cmath>
#include <limits>

#include "acc_pixel_types.h"
#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using Vec3d = tqmath::Vec<double, 3>;
using ComplexStats = CStatisticsEngine;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SComplexExpect {
  int32_t nPx, nNull, nSat;
  Vec3f min, max;
  Vec3d acc;
};

void ExpectComplex(const tqcore::CProperties& slot, const SComplexExpect& e) {
  EXPECT_EQ(e.nPx, Get<int32_t>(slot, "NPx"));
  EXPECT_EQ(e.nNull, Get<int32_t>(slot, "NPxNull"));
  EXPECT_EQ(e.nSat, Get<int32_t>(slot, "NPxSat"));
  const char* mins[3] = {"Min", "MinR", "MinI"};
  const char* maxs[3] = {"Max", "MaxR", "MaxI"};
  const char* accs[3] = {"Acc", "AccR", "AccI"};
  const char* avgs[3] = {"Avg", "AvgR", "AvgI"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(e.min.m_v[k], Get<float>(slot, mins[k])) << mins[k];
    EXPECT_EQ(e.max.m_v[k], Get<float>(slot, maxs[k])) << maxs[k];
    EXPECT_EQ(e.acc.m_v[k], Get<double>(slot, accs[k])) << accs[k];
    const float avg = static_cast<float>(e.acc.m_v[k] / e.nPx);
    if (0 == e.nPx) {
      EXPECT_TRUE(std::isnan(Get<float>(slot, avgs[k]))) << avgs[k];
    } else {
      EXPECT_EQ(avg, Get<float>(slot, avgs[k])) << avgs[k];
    }
  }
}

const Vec3f kStartMin{FLT_MAX, FLT_MAX, FLT_MAX};
const Vec3f kStartMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};

TEST_F(ComplexStats, FourPixelTileWithAndWithoutNoData) {
  const std::vector<float> pixels = {3, 4, 0, 0, -6, 8, 1, 0};
  const tqacc::CImage2D tile = ImageOf(4, 1, tqacc::CPXF32, pixels);
  struct {
    uint8_t hasNil;
    double nullVal;
    SComplexExpect e;
  } cases[] = {
      {0, 0.0, {4, 1, 0, {0, -6, 0}, {10, 3, 8}, {16, -2, 12}}},
      {1, 0.0, {3, 1, 0, {1, -6, 0}, {10, 3, 8}, {16, -2, 12}}},
      {2, 0.0, {4, 1, 0, {0, -6, 0}, {10, 3, 8}, {16, -2, 12}}},
      // The no-data test looks at the modulus, never at a part.
      {1, 5.0, {3, 1, 0, {0, -6, 0}, {10, 1, 8}, {11, -5, 8}}},
      {1, 3.0, {4, 1, 0, {0, -6, 0}, {10, 3, 8}, {16, -2, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.hasNil) << " " << c.nullVal);
    tqcore::CProperties slot = Slot(c.hasNil, c.nullVal, 0);
    ASSERT_EQ("", ErrorOf(RunHandler(tqacc::CPXF32, tile, slot)));
    ExpectComplex(slot, c.e);
  }
}

TEST_F(ComplexStats, ASlotCarriesItsTotalsToTheNextTile) {
  const std::vector<float> first = {3, 4, 0, 0, -6, 8, 1, 0};
  const std::vector<float> second = {6, 8};
  tqcore::CProperties slot = Slot(0, 0.0, 0);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::CPXF32, ImageOf(4, 1, tqacc::CPXF32, first), slot)));
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::CPXF32, ImageOf(1, 1, tqacc::CPXF32, second), slot)));
  EXPECT_EQ(5, Get<int32_t>(slot, "NPx"));
  EXPECT_EQ(26.0, Get<double>(slot, "Acc"));
  EXPECT_FLOAT_EQ(5.2f, Get<float>(slot, "Avg"));
  EXPECT_EQ(0.0f, Get<float>(slot, "Min"));
  EXPECT_EQ(10.0f, Get<float>(slot, "Max"));
}

TEST_F(ComplexStats, ExtremeAndNonFinitePixels) {
  struct SCase {
    const char* name;
    tqacc::PixelType type;
    double re, im;
    uint8_t satMode;
    SComplexExpect e;
  } cases[] = {
      {"F32 max part, saturation", tqacc::CPXF32, FLT_MAX, 1, 1, {0, 0, 1, kStartMin, kStartMax, {0, 0, 0}}},
      {"F32 max part, no saturation", tqacc::CPXF32, FLT_MAX, 1, 0,
       {1, 0, 0, {FLT_MAX, FLT_MAX, 1}, {FLT_MAX, FLT_MAX, 1}, {FLT_MAX, FLT_MAX, 1}}},
      {"F32 both max, saturation", tqacc::CPXF32, FLT_MAX, FLT_MAX, 1, {0, 0, 1, kStartMin, kStartMax, {0, 0, 0}}},
      {"F32 both max", tqacc::CPXF32, FLT_MAX, FLT_MAX, 0, {0, 0, 0, kStartMin, kStartMax, {0, 0, 0}}},
      {"F32 modulus beyond range", tqacc::CPXF32, 3e38, 3e38, 1, {0, 0, 0, kStartMin, kStartMax, {0, 0, 0}}},
      {"F32 NaN", tqacc::CPXF32, kNaN, 0, 0, {0, 0, 0, kStartMin, kStartMax, {0, 0, 0}}},
      {"F64 tiny", tqacc::CPXF64, 1e-50, 0, 0, {1, 1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"F64 huge", tqacc::CPXF64, 1e300, 0, 1, {0, 0, 0, kStartMin, kStartMax, {0, 0, 0}}},
      {"F64 rounds to max", tqacc::CPXF64, 3.40282356e38, 0, 1, {0, 0, 1, kStartMin, kStartMax, {0, 0, 0}}},
      {"I16 most negative", tqacc::CPXI16, -32768, -32768, 0,
       {1, 0, 0, {46340.95f, -32768, -32768}, {46340.95f, -32768, -32768}, {double(46340.95f), -32768, -32768}}},
      {"I16 never saturated", tqacc::CPXI16, 32767, 0, 1,
       {1, 0, 0, {32767, 32767, 0}, {32767, 32767, 0}, {32767, 32767, 0}}},
      {"I16 zero", tqacc::CPXI16, 0, 0, 0, {1, 1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const float f32[2] = {static_cast<float>(c.re), static_cast<float>(c.im)};
    const double f64[2] = {c.re, c.im};
    const int16_t i16[2] = {static_cast<int16_t>(c.re), static_cast<int16_t>(c.im)};
    const void* bytes = (tqacc::CPXF32 == c.type) ? static_cast<const void*>(f32)
                        : (tqacc::CPXF64 == c.type) ? static_cast<const void*>(f64)
                                                    : static_cast<const void*>(i16);
    tqcore::CProperties slot = Slot(0, 0.0, c.satMode);
    ASSERT_EQ("", ErrorOf(RunHandler(c.type, ImageOf(1, 1, c.type, bytes), slot)));
    ExpectComplex(slot, c.e);
  }
}

TEST_F(ComplexStats, Int16ZeroIsLeftOutAsNoData) {
  const int16_t pixel[2] = {0, 0};
  tqcore::CProperties slot = Slot(1, 0.0, 0);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::CPXI16, ImageOf(1, 1, tqacc::CPXI16, pixel), slot)));
  EXPECT_EQ(1, Get<int32_t>(slot, "NPxNull"));
  EXPECT_EQ(0, Get<int32_t>(slot, "NPx"));
}

}  // namespace
