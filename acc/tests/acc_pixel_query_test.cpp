#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "acc_pixel2float32.h"
#include "acc_pixel2uint16.h"
#include "acc_pixel2uint8.h"
#include "acc_pixel_query_ex.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using namespace tqacc;

constexpr float kInf = std::numeric_limits<float>::infinity();

uint32_t FlagWord(const SPixelQueryOut& q) { return q.u4Complex | (q.u4NotFinite << 1) | (q.u4Reserved << 2); }

TEST(AccPixelQuery, Intensity) {
  EXPECT_EQ(1.0f, PixelIntensity(SPixelRGB24{255, 255, 255}));
  EXPECT_EQ(0.2126f, PixelIntensity(SPixelRGB24{255, 0, 0}));
  SPixelRGB16 red{31, 0, 0}, blue{0, 0, 63};
  EXPECT_EQ(0.2126f, PixelIntensity(red));
  EXPECT_EQ(0.0722f, PixelIntensity(blue));
  EXPECT_EQ(5.0f, PixelIntensity(SPixelComplexI16{{3, 4}}));
  EXPECT_EQ(92680.484f, PixelIntensity(SPixelComplexU16{{65535, 65535}}));
  EXPECT_EQ(static_cast<float>(std::sqrt(2.0) * 2147483648.0),
            PixelIntensity(SPixelComplexI32{{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()}}));
  EXPECT_EQ(200.0f, PixelIntensity(SPixelGray8{200}));
  // RGBF32: the luminance formula on the raw channels.
  EXPECT_EQ((2.0f * 0.7152f + 10.0f * 0.2126f) + 4.0f * 0.0722f, PixelIntensity(SPixelRGBF32{{10.0f, 2.0f, 4.0f}}));
}

TEST(AccPixelQuery, QueryTable) {
  const SPixelQueryOut g = PixelQuery(SPixelGray8{128});
  EXPECT_EQ(128.0, g.f8Value);
  EXPECT_EQ(0.0, g.f8Imag);
  EXPECT_EQ(0u, FlagWord(g));
  EXPECT_EQ(128, g.btR);
  EXPECT_EQ(128, g.btG);
  EXPECT_EQ(128, g.btB);
  EXPECT_EQ(0, g.btA);
  EXPECT_EQ(128.0, g.f8Intensity);

  SPixelABGR abgr;
  abgr.px.com = {10, 20, 30, 40};
  const SPixelQueryOut c = PixelQuery(abgr);
  EXPECT_EQ(40, c.btR);
  EXPECT_EQ(30, c.btG);
  EXPECT_EQ(20, c.btB);
  EXPECT_EQ(10, c.btA);
  char text[32];
  std::snprintf(text, sizeof(text), "%.8g", c.f8Value);
  EXPECT_STREQ("0.12315295", text);
  EXPECT_EQ(c.f8Value, c.f8Intensity);

  const SPixelQueryOut rgb16 = PixelQuery(SPixelRGB16{31, 7, 63});
  EXPECT_EQ(31, rgb16.btR);
  EXPECT_EQ(7, rgb16.btG);
  EXPECT_EQ(63, rgb16.btB);

  const SPixelQueryOut n = PixelQuery(SPixelF32{NAN});
  EXPECT_EQ(2u, FlagWord(n));
  EXPECT_TRUE(std::isnan(n.f8Value));
  EXPECT_EQ(3u, FlagWord(PixelQuery(SPixelComplexF32{{1.0f, kInf}})));
  const SPixelQueryOut z = PixelQuery(SPixelComplexI32{{-3, 4}});
  EXPECT_EQ(1u, FlagWord(z));
  EXPECT_EQ(-3.0, z.f8Value);
  EXPECT_EQ(4.0, z.f8Imag);
  EXPECT_EQ(5.0, z.f8Intensity);
  EXPECT_EQ(0, PixelQuery(SPixelGray16{700}).btR);
}

TEST(AccPixelQuery, QueryExKeepsImagOfNonComplex) {
  SPixelQueryOut out{};
  out.f8Imag = 7.5;
  EXPECT_EQ(&out, PixelQueryEx(SPixelGray8{3}, &out));
  EXPECT_EQ(7.5, out.f8Imag);
  EXPECT_EQ(3.0, out.f8Value);
  EXPECT_EQ(0.0, PixelQuery(SPixelGray8{3}).f8Imag);
  PixelQueryEx(SPixelComplexF64{{1.0, -2.0}}, &out);
  EXPECT_EQ(-2.0, out.f8Imag);
}

TEST(AccPixelQuery, FromAnyPixel) {
  const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t word = 99;
  SPixelComplexF64 v = FromAnyPixel(RGBA, bytes, word);
  EXPECT_EQ(0.0, v.vPx.m_v[0]);
  EXPECT_EQ(0x04030201u, word);
  word = 99;
  v = FromAnyPixel(RGB24, bytes, word);
  EXPECT_EQ(0.0, v.vPx.m_v[0]);
  EXPECT_EQ(99u, word);
  v = FromAnyPixel(GRAY16, bytes, word);
  EXPECT_EQ(513.0, v.vPx.m_v[0]);
  EXPECT_EQ(513u, word);
  word = 99;
  v = FromAnyPixel(GRAY8, nullptr, word);
  EXPECT_EQ(0.0, v.vPx.m_v[0]);
  EXPECT_EQ(99u, word);
  const int16_t cpx[2] = {-5, 7};
  v = FromAnyPixel(CPXI16, reinterpret_cast<const uint8_t*>(cpx), word);
  EXPECT_EQ(-5.0, v.vPx.m_v[0]);
  EXPECT_EQ(7.0, v.vPx.m_v[1]);
  const uint32_t ucpx[2] = {4000000000u, 1};
  v = FromAnyPixel(CPXU32, reinterpret_cast<const uint8_t*>(ucpx), word);
  EXPECT_EQ(4000000000.0, v.vPx.m_v[0]);
  EXPECT_EQ(99u, word);
  v = FromAnyPixel(static_cast<PixelType>(77), bytes, word);
  EXPECT_EQ(0.0, v.vPx.m_v[0]);
}

TEST(AccPixelQuery, ToFloat32) {
  EXPECT_EQ(1.0f, (Pixel2float32<SPixelF32>(SPixelRGB24{255, 255, 255}).f4Px));
  EXPECT_EQ(1000.0f, (Pixel2float32<SPixelF32>(SPixelGray16{1000}).f4Px));
  EXPECT_EQ(4294967296.0f, (Pixel2float32<SPixelComplexF32>(SPixelComplexU32{{4294967295u, 1}}).vPx.m_v[0]));
  EXPECT_EQ(-3.0f, (Pixel2float32<SPixelComplexF32>(SPixelComplexI16{{-3, 1}}).vPx.m_v[0]));
  EXPECT_EQ(0.1f, (Pixel2float32<SPixelF32>(SPixelF64{0.1}).f4Px));
}

TEST(AccPixelQuery, ToUint16) {
  struct Case {
    double in;
    uint16_t out;
  } cases[] = {{-1.5, 65535}, {70000.7, 4464}, {NAN, 0}, {3e9, 0}, {-3e9, 0}, {2147483647.0, 65535},
               {-2147483648.0, 0}, {65535.9, 65535}, {kInf, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, (Pixel2uint16<SPixelGray16>(SPixelF64{c.in}).u2Px)) << c.in;
    if (std::isnan(c.in) || std::fabs(c.in) < 1e8) {
      EXPECT_EQ(c.out, (Pixel2uint16<SPixelGray16>(SPixelF32{static_cast<float>(c.in)}).u2Px)) << c.in;
    }
  }
  const auto cpx = Pixel2uint16<SPixelComplexU16>(SPixelComplexI16{{-1, 2}});
  EXPECT_EQ(65535, cpx.vPx.m_v[0]);
  EXPECT_EQ(2, cpx.vPx.m_v[1]);
  EXPECT_EQ(0x5678, (Pixel2uint16<SPixelComplexU16>(SPixelComplexU32{{0x12345678u, 0}}).vPx.m_v[0]));
  EXPECT_EQ(65535, (Pixel2uint16<SPixelGray16>(SPixelRGB24{255, 255, 255}).u2Px));
  EXPECT_EQ(static_cast<uint16_t>(0.2126f * 65535.0f), (Pixel2uint16<SPixelGray16>(SPixelRGB24{255, 0, 0}).u2Px));
  EXPECT_EQ(200, (Pixel2uint16<SPixelGray16>(SPixelGray8{200}).u2Px));
}

TEST(AccPixelQuery, StretchToUint8) {
  tqcore::CProperties stats;
  ASSERT_FALSE(tqcore::PSet<float>(stats, "Avg", 100.0f).isError());
  ASSERT_FALSE(tqcore::PSet<float>(stats, "StdDev", 10.0f).isError());
  ASSERT_FALSE(tqcore::PSet<float>(stats, "Min", 0.0f).isError());
  ASSERT_FALSE(tqcore::PSet<float>(stats, "Max", 1000.0f).isError());
  const SStretchStats once = SStretchStats::FromProperties(stats);
  struct Case {
    float v;
    uint8_t out;
  } cases[] = {{110.0f, 127}, {100.0f, 63}, {90.0f, 0}, {130.0f, 255}, {129.99f, 254}, {NAN, 0}, {1e9f, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, (Pixel2uint8<SPixelGray8>(SPixelF32{c.v}, stats).btPx)) << c.v;
    EXPECT_EQ(c.out, (Pixel2uint8<SPixelGray8>(SPixelF32{c.v}, once).btPx)) << c.v;
    EXPECT_EQ(c.out, (Pixel2uint8<SPixelGray8>(SPixelF64{c.v}, once).btPx)) << c.v;
  }
  EXPECT_EQ(127, (Pixel2uint8<SPixelGray8>(SPixelGray16{110}, stats).btPx));
  EXPECT_EQ(127, (Pixel2uint8<SPixelGray8>(SPixelComplexF32{{66.0f, 88.0f}}, stats).btPx));
  EXPECT_EQ(77, (Pixel2uint8<SPixelGray8>(SPixelGray8{77}, stats).btPx));

  // Min 95 raises the lower limit; without Min and Max the limits are 90 and 130.
  ASSERT_FALSE(tqcore::PSet<float>(stats, "Min", 95.0f).isError());
  EXPECT_EQ(0, (Pixel2uint8<SPixelGray8>(SPixelF32{95.0f}, stats).btPx));
  EXPECT_EQ(static_cast<uint8_t>((255.0f / 35.0f) * 15.0f), (Pixel2uint8<SPixelGray8>(SPixelF32{110.0f}, stats).btPx));
  tqcore::CProperties partial;
  ASSERT_FALSE(tqcore::PSet<float>(partial, "Avg", 100.0f).isError());
  ASSERT_FALSE(tqcore::PSet<float>(partial, "StdDev", 10.0f).isError());
  EXPECT_EQ(127, (Pixel2uint8<SPixelGray8>(SPixelF32{110.0f}, partial).btPx));
  // With every statistic missing, every pixel becomes 0; a degenerate range gives 0 or 255.
  EXPECT_EQ(0, (Pixel2uint8<SPixelGray8>(SPixelF32{110.0f}, tqcore::CProperties()).btPx));
  EXPECT_EQ(255, (Pixel2uint8<SPixelGray8>(SPixelF32{5.0f}, SStretchStats{0.0f, 0.0f, NAN, NAN}).btPx));
  EXPECT_EQ(0, (Pixel2uint8<SPixelGray8>(SPixelF32{0.0f}, SStretchStats{0.0f, 0.0f, NAN, NAN}).btPx));
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
