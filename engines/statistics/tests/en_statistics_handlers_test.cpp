// The tile handlers of "STATS", called one tile at a time on a slot result set as the analysis
// workers call them: grey-level, real, colour and complex pixels, the no-data and saturation
// tests, slots carried over tiles, refused types, and tiles taller than the row table.
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <limits>

#include "acc_pixel_intensity.h"
#include "acc_pixel_types.h"
#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using tqacc::PixelType;

using StatsHandlers = CStatisticsEngine;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct SScalarExpect {
  int32_t nPx, nNull, nSat;
  float min, max;
  double acc;
  float avg;
};

void ExpectScalar(const tqcore::CProperties& slot, const SScalarExpect& e) {
  EXPECT_EQ(e.nPx, Get<int32_t>(slot, "NPx"));
  EXPECT_EQ(e.nNull, Get<int32_t>(slot, "NPxNull"));
  EXPECT_EQ(e.nSat, Get<int32_t>(slot, "NPxSat"));
  EXPECT_EQ(e.min, Get<float>(slot, "Min"));
  EXPECT_EQ(e.max, Get<float>(slot, "Max"));
  EXPECT_EQ(e.acc, Get<double>(slot, "Acc"));
  if (std::isnan(e.avg)) {
    EXPECT_TRUE(std::isnan(Get<float>(slot, "Avg")));
  } else {
    EXPECT_FLOAT_EQ(e.avg, Get<float>(slot, "Avg"));
  }
}

TEST_F(StatsHandlers, Gray8NullCountAndNoDataTest) {
  const std::vector<uint8_t> pixels = {0, 10, 20, 0};
  const tqacc::CImage2D tile = ImageOf(4, 1, tqacc::GRAY8, pixels);
  struct {
    uint8_t hasNil;
    SScalarExpect e;
  } cases[] = {
      {0, {4, 2, 0, 0.0f, 20.0f, 30.0, 7.5f}},
      {1, {2, 2, 0, 10.0f, 20.0f, 30.0, 15.0f}},
      {2, {4, 2, 0, 0.0f, 20.0f, 30.0, 7.5f}},  // only the value 1 switches the test on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.hasNil));
    tqcore::CProperties slot = Slot(c.hasNil, 0.0, 0);
    ASSERT_EQ("", ErrorOf(RunHandler(tqacc::GRAY8, tile, slot)));
    ExpectScalar(slot, c.e);
  }
}

TEST_F(StatsHandlers, RealSamplesAtTheEdgesOfSinglePrecision) {
  struct SCase {
    const char* name;
    PixelType type;
    double sample;
    uint8_t satMode, hasNil;
    double nullVal;
    SScalarExpect e;
  } cases[] = {
      {"NaN", tqacc::REAL32, kNaN, 0, 0, 0.0, {0, 0, 0, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"+inf", tqacc::REAL32, kInf, 1, 0, 0.0, {0, 0, 0, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"max, no saturation", tqacc::REAL32, FLT_MAX, 0, 0, 0.0, {1, 0, 0, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}},
      {"max, saturation", tqacc::REAL32, FLT_MAX, 1, 0, 0.0, {0, 0, 1, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"-max, saturation", tqacc::REAL32, -FLT_MAX, 1, 0, 0.0, {0, 0, 1, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"0.1 as no-data", tqacc::REAL32, 0.1f, 0, 1, 0.1, {0, 0, 0, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"1e300", tqacc::REAL64, 1e300, 0, 0, 0.0, {0, 0, 0, FLT_MAX, -FLT_MAX, 0.0, kNaN}},
      {"1e-50", tqacc::REAL64, 1e-50, 0, 0, 0.0, {1, 1, 0, 0.0f, 0.0f, 0.0, 0.0f}},
      {"0.1 in single precision", tqacc::REAL64, 0.1, 0, 0, 0.0,
       {1, 0, 0, 0.1f, 0.1f, 0.100000001490116119384765625, 0.1f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const float f = static_cast<float>(c.sample);
    const tqacc::CImage2D tile = (tqacc::REAL32 == c.type) ? ImageOf(1, 1, c.type, &f) : ImageOf(1, 1, c.type, &c.sample);
    tqcore::CProperties slot = Slot(c.hasNil, c.nullVal, c.satMode);
    ASSERT_EQ("", ErrorOf(RunHandler(c.type, tile, slot)));
    ExpectScalar(slot, c.e);
  }
}

TEST_F(StatsHandlers, Gray16FullScaleIsNeverSaturated) {
  const uint16_t sample = 65535;
  tqcore::CProperties slot = Slot(0, 0.0, 1);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::GRAY16, ImageOf(1, 1, tqacc::GRAY16, &sample), slot)));
  ExpectScalar(slot, {1, 0, 0, 65535.0f, 65535.0f, 65535.0, 65535.0f});
}

TEST_F(StatsHandlers, ColourChannelsAndIntensity) {
  struct SCase {
    const char* name;
    PixelType type;
    std::vector<uint8_t> bytes;
    Vec3f channels;
    int32_t nNull;
  } cases[] = {
      {"RGBA", tqacc::RGBA, {255, 0, 0, 7}, {255.0f, 0.0f, 0.0f}, 0},
      {"ABGR", tqacc::ABGR, {7, 30, 20, 10}, {10.0f, 20.0f, 30.0f}, 0},
      {"BGR24", tqacc::BGR24, {30, 20, 10}, {10.0f, 20.0f, 30.0f}, 0},
      {"RGB24 black", tqacc::RGB24, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, 1},
      {"RGB24 nearly black", tqacc::RGB24, {0, 0, 1}, {0.0f, 0.0f, 1.0f}, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    tqcore::CProperties slot = Slot(0, 0.0, 0);
    ASSERT_EQ("", ErrorOf(RunHandler(c.type, ImageOf(1, 1, c.type, c.bytes), slot)));
    for (const char* key : {"vRGBMin", "vRGBMax", "vRGBAcc", "vRGBAvg"}) {
      const Vec3f v = Get<Vec3f>(slot, key);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(c.channels.m_v[k], v.m_v[k]) << key << " " << k;
    }
    EXPECT_EQ(c.nNull, Get<int32_t>(slot, "NPxNull"));
    const float r = c.channels.x() / 255.0f, g = c.channels.y() / 255.0f, b = c.channels.z() / 255.0f;
    EXPECT_EQ((g * 0.7152f + r * 0.2126f) + b * 0.0722f, Get<float>(slot, "Max"));
    EXPECT_EQ(1, Get<int32_t>(slot, "NPx"));
  }
}

TEST_F(StatsHandlers, FloatChannelExtremesAreThoseOfThePixels) {
  const float pixel[3] = {-1.0f, 0.5f, 2.0f};
  tqcore::CProperties slot = Slot(0, 0.0, 0);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::RGBF32, ImageOf(1, 1, tqacc::RGBF32, pixel), slot)));
  for (const char* key : {"vRGBMin", "vRGBMax", "vRGBAcc"}) {
    const Vec3f v = Get<Vec3f>(slot, key);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pixel[k], v.m_v[k]) << key << " " << k;
  }
  // The scalar value is the image model's intensity of the pixel.
  tqacc::SPixelRGBF32 px;
  px.vPx = Vec3f{pixel[0], pixel[1], pixel[2]};
  EXPECT_EQ(tqacc::PixelIntensity(px), Get<float>(slot, "Max"));
}

TEST_F(StatsHandlers, LeftOutColourPixelStillMovesTheChannelExtremes) {
  const std::vector<uint8_t> pixels = {0, 0, 0, 40, 50, 60};
  tqcore::CProperties slot = Slot(1, 0.0, 0);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::RGB24, ImageOf(2, 1, tqacc::RGB24, pixels), slot)));
  EXPECT_EQ(1, Get<int32_t>(slot, "NPx"));
  const Vec3f min = Get<Vec3f>(slot, "vRGBMin"), acc = Get<Vec3f>(slot, "vRGBAcc");
  EXPECT_EQ(0.0f, min.x());
  EXPECT_EQ(40.0f, acc.x());
  EXPECT_EQ(60.0f, acc.z());
}

TEST_F(StatsHandlers, RefusedTypesLeaveTheSlotAlone) {
  struct {
    PixelType type;
    unsigned line;
  } cases[] = {{tqacc::UNDEF, 66}, {tqacc::RGB16, 67}, {tqacc::CPXU16, 66}, {tqacc::CPXI32, 66}, {tqacc::CPXU32, 66}};
  const tqacc::CImage2D tile = InRAM(2, 2, tqacc::GRAY8);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    tqcore::CProperties slot = Slot(0, 0.0, 0);
    tqcore::CExpected<bool> result = RunHandler(c.type, tile, slot);
    ASSERT_TRUE(result.isError());
    EXPECT_STREQ("Not implemented", result.error().messageOnly());
    EXPECT_EQ(c.line, result.error().line());
    EXPECT_FALSE(slot.contains("NPx"));
  }
}

// Long rows (many steps of several pixels, a tail, runs of thousands) with a no-data value
// that some samples hit, against a plain loop over the same values.
TEST_F(StatsHandlers, LongRowsWithNoDataMatchAPlainLoop) {
  const uint32_t w = 9001, h = 3;
  struct SCase {
    tqacc::PixelType type;
    double nullVal;
  } cases[] = {{tqacc::GRAY8, 7.0}, {tqacc::GRAY16, 300.0}, {tqacc::GRAY16, 300.5}, {tqacc::REAL32, 2.5},
               {tqacc::REAL64, 2.5}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << tqacc::PixelTypeToString(c.type) << " " << c.nullVal);
    std::vector<float> values(size_t(w) * h);
    for (size_t i = 0; i < values.size(); ++i) {
      const uint32_t k = uint32_t(i * 2654435761u >> 7);
      values[i] = (tqacc::GRAY8 == c.type) ? float(k % 256) : (tqacc::GRAY16 == c.type) ? float(k % 1000)
                                                                                        : float(k % 41) * 0.5f - 7.0f;
    }
    std::vector<uint8_t> g8(values.begin(), values.end());
    std::vector<uint16_t> g16(values.begin(), values.end());
    std::vector<double> f64(values.begin(), values.end());
    const void* bytes = (tqacc::GRAY8 == c.type) ? static_cast<const void*>(g8.data())
                        : (tqacc::GRAY16 == c.type) ? static_cast<const void*>(g16.data())
                        : (tqacc::REAL32 == c.type) ? static_cast<const void*>(values.data())
                                                    : static_cast<const void*>(f64.data());
    SScalarExpect e{0, 0, 0, FLT_MAX, -FLT_MAX, 0.0, 0.0f};
    for (float v : values) {
      e.nNull += (0.0f == v);
      if (v == static_cast<float>(c.nullVal)) continue;
      ++e.nPx;
      e.min = std::min(e.min, v);
      e.max = std::max(e.max, v);
      e.acc += v;
    }
    e.avg = static_cast<float>(e.acc / e.nPx);
    tqcore::CProperties slot = Slot(1, c.nullVal, 0);
    ASSERT_EQ("", ErrorOf(RunHandler(c.type, ImageOf(w, h, c.type, bytes), slot)));
    ExpectScalar(slot, e);
  }
}

TEST_F(StatsHandlers, TilesTallerThanTheRowTableAreScannedWhole) {
  const uint32_t h = 20000;
  std::vector<uint8_t> pixels(h);
  for (uint32_t y = 0; y < h; ++y) pixels[y] = static_cast<uint8_t>(y % 251);
  double sum = 0.0;
  for (uint8_t v : pixels) sum += v;
  tqcore::CProperties slot = Slot(0, 0.0, 0);
  ASSERT_EQ("", ErrorOf(RunHandler(tqacc::GRAY8, ImageOf(1, h, tqacc::GRAY8, pixels), slot)));
  EXPECT_EQ(int32_t(h), Get<int32_t>(slot, "NPx"));
  EXPECT_EQ(sum, Get<double>(slot, "Acc"));
  EXPECT_EQ(250.0f, Get<float>(slot, "Max"));
}

}  // namespace
