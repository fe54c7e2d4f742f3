#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "acc_pixelLogToPow.h"
#include "acc_pixelPow64.h"
#include "acc_pixel_diff.h"
#include "acc_pixel_div.h"
#include "acc_pixel_mul_complex.h"
#include "acc_pixel_sum.h"
#include "acc_oracle.h"
#include "tq_test.h"

namespace {

using namespace tqacc;

constexpr float kFMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

SPixelGray8 G8(int v) { return SPixelGray8{static_cast<uint8_t>(v)}; }
SPixelComplexI16 I16(int re, int im) { return {{static_cast<int16_t>(re), static_cast<int16_t>(im)}}; }
SPixelComplexI32 I32(int32_t re, int32_t im) { return {{re, im}}; }
SPixelRGB16 Rgb16(unsigned r, unsigned g, unsigned b) {
  SPixelRGB16 p;
  p.u2R = r & 31u, p.u2G = g & 31u, p.u2B = b & 63u;
  return p;
}
SPixelRGBA Rgba(int r, int g, int b, int a) {
  SPixelRGBA p;
  p.px.com = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  return p;
}

TEST(AccPixelArith, Gray8) {
  EXPECT_EQ(255, PixelSum(G8(200), G8(100)).btPx);
  EXPECT_EQ(0, PixelDiff(G8(100), G8(200)).btPx);
  EXPECT_EQ(255, PixelMul(G8(16), G8(16)).btPx);
  EXPECT_EQ(255, PixelMul(G8(15), G8(17)).btPx);
  EXPECT_EQ(240, PixelMul(G8(15), G8(16)).btPx);
  EXPECT_EQ(3, PixelDiv(G8(7), G8(2)).btPx);
}

TEST(AccPixelArith, ColourChannelsSaturateAlike) {
  const SPixelRGBA s = PixelSum(Rgba(250, 10, 0, 200), Rgba(10, 10, 0, 100));
  EXPECT_EQ(255, s.px.com.btR);
  EXPECT_EQ(20, s.px.com.btG);
  EXPECT_EQ(0, s.px.com.btB);
  EXPECT_EQ(255, s.px.com.btA);
  EXPECT_EQ(31u, PixelSum(Rgb16(20, 0, 0), Rgb16(20, 0, 0)).u2R);
  EXPECT_EQ(63u, PixelSum(Rgb16(0, 0, 40), Rgb16(0, 0, 40)).u2B);
  EXPECT_EQ(0u, PixelDiff(Rgb16(0, 3, 0), Rgb16(0, 9, 0)).u2G);
  EXPECT_EQ(63u, PixelMul(Rgb16(0, 0, 8), Rgb16(0, 0, 8)).u2B);
  EXPECT_EQ(31u, PixelMul(Rgb16(8, 0, 0), Rgb16(8, 0, 0)).u2R);
}

TEST(AccPixelArith, SignedBoundsAndPassThrough) {
  struct Case {
    const char* what;
    SPixelComplexI16 got;
    int re;
  } cases[] = {
      {"-30000 - 10000", PixelDiff(I16(-30000, 0), I16(10000, 0)), -32767},
      {"30000 - -10000", PixelDiff(I16(30000, 0), I16(-10000, 0)), 32767},
      {"-20000 + -20000", PixelSum(I16(-20000, 0), I16(-20000, 0)), -32767},
      {"-32768 + 0", PixelSum(I16(-32768, 0), I16(0, 0)), -32768},
      {"-32768 - 0", PixelDiff(I16(-32768, 0), I16(0, 0)), -32768},
      {"0 - -32768", PixelDiff(I16(0, 0), I16(-32768, 0)), 32767},
      {"300 * 200", PixelMul(I16(300, 0), I16(200, 0)), 32767},
      {"-300 * 200", PixelMul(I16(-300, 0), I16(200, 0)), -32767},
      {"-32768 * 1", PixelMul(I16(-32768, 0), I16(1, 0)), -32767},
      {"-32768 / -1", PixelDiv(I16(-32768, 1), I16(-1, 1)), -32768},
      {"-7 / 2", PixelDiv(I16(-7, 1), I16(2, 1)), -3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.re, c.got.vPx.m_v[0]) << c.what;
  const auto s = PixelSum(I32(2000000000, 2000000000), I32(2000000000, 2000000000));
  EXPECT_EQ(2147483647, s.vPx.m_v[0]);
  EXPECT_EQ(2147483647, s.vPx.m_v[1]);
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(2147483647, PixelDiff(I32(0, 0), I32(kMin, 0)).vPx.m_v[0]);
  EXPECT_EQ(-2147483647, PixelSum(I32(kMin, 0), I32(-1, 0)).vPx.m_v[0]);
  EXPECT_EQ(kMin, PixelDiv(I32(kMin, 0), I32(-1, 1)).vPx.m_v[0]);
}

TEST(AccPixelArith, IntegerZeroDivisorGivesBoundOfDividendSign) {
  const auto q = PixelDiv(I16(-5, 9), I16(0, 0));
  EXPECT_EQ(-32767, q.vPx.m_v[0]);
  EXPECT_EQ(32767, q.vPx.m_v[1]);
  EXPECT_EQ(0, PixelDiv(I16(0, 8), I16(0, 2)).vPx.m_v[0]);
  EXPECT_EQ(4, PixelDiv(I16(0, 8), I16(0, 2)).vPx.m_v[1]);
  EXPECT_EQ(255, PixelDiv(G8(7), G8(0)).btPx);
  EXPECT_EQ(0, PixelDiv(G8(0), G8(0)).btPx);
  const SPixelRGBA r = PixelDiv(Rgba(10, 10, 10, 10), Rgba(2, 0, 5, 0));
  EXPECT_EQ(5, r.px.com.btR);
  EXPECT_EQ(255, r.px.com.btG);
  EXPECT_EQ(2, r.px.com.btB);
  EXPECT_EQ(255, r.px.com.btA);
  EXPECT_EQ(63u, PixelDiv(Rgb16(0, 0, 9), Rgb16(1, 1, 0)).u2B);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(AccPixelArith, FloatRules) {
  EXPECT_EQ(kFMax, PixelSum(SPixelF32{kFMax}, SPixelF32{kFMax}).f4Px);
  EXPECT_EQ(-kFMax, PixelDiff(SPixelF32{-3e38f}, SPixelF32{3e38f}).f4Px);
  EXPECT_EQ(kFMax, PixelMul(SPixelF32{1e30f}, SPixelF32{1e30f}).f4Px);
  EXPECT_TRUE(std::isnan(PixelMul(SPixelF32{0.0f}, SPixelF32{kInf}).f4Px));
  EXPECT_EQ(kFMax, PixelDiv(SPixelF32{1e30f}, SPixelF32{1e-10f}).f4Px);
  EXPECT_EQ(-kFMax, PixelDiv(SPixelF32{-1e30f}, SPixelF32{1e-10f}).f4Px);
  EXPECT_EQ(kInf, PixelDiv(SPixelF32{1.0f}, SPixelF32{0.0f}).f4Px);
  EXPECT_TRUE(std::isnan(PixelSum(SPixelF32{NAN}, SPixelF32{1.0f}).f4Px));
  constexpr double kDMax = std::numeric_limits<double>::max();
  EXPECT_EQ(kDMax, PixelMul(SPixelF64{1e200}, SPixelF64{-1e200}).f8Px * -1);
  const auto d = PixelDiff(SPixelRGBF32{{1.0f, -3e38f, 5.0f}}, SPixelRGBF32{{2.0f, 3e38f, 5.0f}});
  EXPECT_EQ(-1.0f, d.vPx.m_v[0]);
  EXPECT_EQ(-kFMax, d.vPx.m_v[1]);
  EXPECT_EQ(0.0f, d.vPx.m_v[2]);
}

TEST(AccPixelArith, ComplexProduct) {
  const auto f = PixelComplexMul(SPixelComplexF32{{2, 3}}, SPixelComplexF32{{4, 5}});
  EXPECT_EQ(-7.0f, f.vPx.m_v[0]);
  EXPECT_EQ(22.0f, f.vPx.m_v[1]);
  const auto m = PixelMul(SPixelComplexF32{{2, 3}}, SPixelComplexF32{{4, 5}});
  EXPECT_EQ(8.0f, m.vPx.m_v[0]);
  EXPECT_EQ(15.0f, m.vPx.m_v[1]);
  const auto i = PixelComplexMul(I16(2, 3), I16(4, 5));
  EXPECT_EQ(-7, i.vPx.m_v[0]);
  EXPECT_EQ(22, i.vPx.m_v[1]);
  const auto big = PixelComplexMul(I16(20000, 20000), I16(1, 1));
  EXPECT_EQ(0, big.vPx.m_v[0]);
  EXPECT_EQ(32767, big.vPx.m_v[1]);
  const auto u = PixelComplexMul(SPixelComplexU16{{2, 3}}, SPixelComplexU16{{4, 5}});
  EXPECT_EQ(0, u.vPx.m_v[0]);
  EXPECT_EQ(22, u.vPx.m_v[1]);
  const auto w = PixelComplexMul(I32(2000000000, -2000000000), I32(2, 2));
  EXPECT_EQ(2147483647, w.vPx.m_v[0]);
  EXPECT_EQ(0, w.vPx.m_v[1]);
  EXPECT_EQ(255, PixelComplexMul(G8(16), G8(16)).btPx);
}

std::string Printed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof(text), format, v);
  return text;
}

TEST(AccPixelArith, Power) {
  const SPixelRGB24 white{255, 255, 255};
  EXPECT_EQ("0.56192261", Printed("%.8g", PixelPow(white)));
  EXPECT_EQ("0.5619226469176866", Printed("%.16g", PixelPow64(white)));
  EXPECT_EQ(8589672448.0f, PixelPow(SPixelComplexU16{{65535, 65535}}));
  EXPECT_EQ(static_cast<float>(65535.0 * 65535.0), PixelPow(SPixelGray16{65535}));
  EXPECT_EQ(2147483648.0f, PixelPow(I16(-32768, -32768)));
  EXPECT_EQ(2.0 * 2147483648.0 * 2147483648.0, PixelPow64(I32(std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::min())));
  EXPECT_EQ(25.0f, PixelPow(SPixelComplexF32{{3, 4}}));
  EXPECT_EQ(2.25, PixelPow64(SPixelF64{-1.5}));
  EXPECT_EQ(65025.0, PixelPow64(G8(255)));
}

TEST(AccPixelArith, DecibelsToPower) {
  EXPECT_EQ(100.0f, PixelLogToPow(SPixelF32{20.0f}));
  EXPECT_EQ(1.0f, PixelLogToPow(SPixelF32{0.0f}));
  EXPECT_EQ(0.1f, PixelLogToPow(SPixelF32{-10.0f}));
  EXPECT_EQ(0.0f, PixelLogToPow(SPixelF32{-kInf}));
  EXPECT_TRUE(std::isnan(PixelLogToPow(SPixelF32{NAN})));
  EXPECT_EQ("3.1622777", Printed("%.8g", PixelLogToPow(I16(3, 4))));
  EXPECT_EQ(1.0f, PixelLogToPow(G8(0)));
}

TEST(AccPixelArith, OracleAgreesOnRandomPairs) {
  TQACC_EXPECT_ORACLE_AGREES("pixel_arith_oracle.py", "tq_acc_pixel_arith_probe", "100000");
}

}  // namespace
