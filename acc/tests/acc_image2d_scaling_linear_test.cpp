// Linear grey and real scaling: the block diagonal weighted by the single-precision 1 / n.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_support.h"
#include "tq_test.h"

namespace {

using tqacctest::Bytes;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

template <typename P, typename A>
using Linear = tqacc::CScalingLinearHelper<P, A, P, A, 2048>;

template <typename T>
Bytes ToBytes(const std::vector<T>& v) {
  Bytes b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}
template <typename T>
std::vector<T> FromBytes(const Bytes& b) {
  std::vector<T> v(b.size() / sizeof(T));
  std::memcpy(v.data(), b.data(), b.size());
  return v;
}

// Scales a w by h image of values through the helper of P and returns the output values.
template <typename P, typename A, typename T>
std::vector<T> Scale(tqacc::PixelType type, uint32_t w, uint32_t h, const std::vector<T>& values, size_t f) {
  auto in = InRAM(w, h, type);
  WriteAll(in, ToBytes(values));
  auto out = InRAM(static_cast<uint32_t>(tqacctest::CeilDiv(w, f)), static_cast<uint32_t>(tqacctest::CeilDiv(h, f)), type);
  EXPECT_TRUE(tqacctest::ValueOf(Linear<P, A>::scale(in, out, f, f)));
  return FromBytes<T>(ReadAll(out));
}

TEST(AccImage2DScalingLinear, NamedGreyAndRealCases) {
  EXPECT_EQ((std::vector<uint8_t>{25}),
            (Scale<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 2, 2, {0, 100, 200, 50}, 2)));
  EXPECT_EQ((std::vector<uint8_t>{252}),
            (Scale<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 4, 4, std::vector<uint8_t>(16, 255), 4)));
  EXPECT_EQ((std::vector<uint8_t>{234}),
            (Scale<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 3, 3, std::vector<uint8_t>(9, 235), 3)));
  EXPECT_EQ((std::vector<uint8_t>{0}),
            (Scale<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 3, 3, std::vector<uint8_t>(9, 2), 3)));
  // Output (0, 1) has its second diagonal sample in the missing row 3; (1, 0) in column 3.
  EXPECT_EQ((std::vector<uint8_t>{100, 50, 50, 50}),
            (Scale<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 3, 3, std::vector<uint8_t>(9, 100), 2)));
  const auto real = Scale<tqacc::SPixelF64, double, double>(tqacc::REAL64, 3, 3, std::vector<double>(9, 3.0), 3);
  ASSERT_EQ(1u, real.size());
  EXPECT_EQ(3.000000089406967, real[0]);
}

// The diagonal model: w = float(1 / n); integers truncate each weighted sample; columns and
// rows outside the input add nothing.
template <typename T>
std::vector<T> DiagonalModel(const std::vector<T>& v, uint64_t w, uint64_t h, uint64_t f) {
  const float wt = 1.0f / static_cast<float>(f);
  std::vector<T> out;
  for (uint64_t y0 = 0; y0 < h; y0 += f)
    for (uint64_t x0 = 0; x0 < w; x0 += f) {
      double sumD = 0;
      float sumF = 0;
      uint64_t sumI = 0;
      for (uint64_t i = 0; i < f; ++i) {
        if (x0 + i >= w || y0 + i >= h) continue;
        const T s = v[(y0 + i) * w + x0 + i];
        if constexpr (std::is_same_v<T, double>) sumD += s * static_cast<double>(wt);
        else if constexpr (std::is_same_v<T, float>) sumF += wt * s;
        else sumI += static_cast<uint64_t>(std::trunc(static_cast<float>(s) * wt));
      }
      if constexpr (std::is_same_v<T, double>) out.push_back(sumD);
      else if constexpr (std::is_same_v<T, float>) out.push_back(sumF);
      else out.push_back(static_cast<T>(sumI));
    }
  return out;
}

template <typename P, typename A, typename T>
void CheckAgainstModel(tqacc::PixelType type, T lo, T hi) {
  const uint32_t sizes[] = {1, 2, 5, 16, 37};
  const uint64_t factors[] = {1, 2, 3, 4, 7};
  std::mt19937 gen(7);
  for (uint32_t w : sizes)
    for (uint32_t h : sizes)
      for (uint64_t f : factors) {
        std::vector<T> v(static_cast<size_t>(w) * h);
        for (auto& x : v) {
          if constexpr (std::is_floating_point_v<T>) x = std::uniform_real_distribution<T>(lo, hi)(gen);
          else x = static_cast<T>(std::uniform_int_distribution<uint32_t>(lo, hi)(gen));
        }
        ASSERT_EQ(DiagonalModel(v, w, h, f), (Scale<P, A, T>(type, w, h, v, f)))
            << tqacc::PixelTypeToString(type) << " " << w << "x" << h << " by " << f;
      }
}

TEST(AccImage2DScalingLinear, GreyAndRealMatchTheDiagonalModel) {
  CheckAgainstModel<tqacc::SPixelGray8, unsigned int, uint8_t>(tqacc::GRAY8, 1, 255);
  CheckAgainstModel<tqacc::SPixelGray16, unsigned int, uint16_t>(tqacc::GRAY16, 1, 65535);
  CheckAgainstModel<tqacc::SPixelF32, float, float>(tqacc::REAL32, -1000.0f, 1000.0f);
  CheckAgainstModel<tqacc::SPixelF64, double, double>(tqacc::REAL64, -1e6, 1e6);
}

TEST(AccImage2DScalingLinear, ErrorsAndBugs) {
  auto in = InRAM(5, 5, tqacc::GRAY8);
  auto out = InRAM(3, 3, tqacc::GRAY8);
  auto wrong = InRAM(3, 3, tqacc::GRAY16);
  using L8 = Linear<tqacc::SPixelGray8, unsigned int>;
  EXPECT_EQ("Input type mismatch", tqacctest::ErrorOf(L8::scale(wrong, out, 2, 2)));
  EXPECT_EQ("Output type mismatch", tqacctest::ErrorOf(L8::scale(in, wrong, 2, 2)));
  EXPECT_EQ("Rx must be equal to Ry", tqacctest::ErrorOf(L8::scale(in, out, 2, 3)));
  EXPECT_EQ("Invalid scaling factor", tqacctest::ErrorOf(L8::scale(in, out, 0, 0)));
  auto narrow = InRAM(2, 3, tqacc::GRAY8);
  EXPECT_REPORT_COND((void)L8::scale(in, narrow, 2, 2), "Invalid output width !", "szWO != out.widthInPixel()");
  auto low = InRAM(3, 2, tqacc::GRAY8);
  EXPECT_REPORT_COND((void)L8::scale(in, low, 2, 2), "Invalid output height !", "szHO != out.heightInPixel()");
}

template <typename P>
P EntryScaleUniform(tqacc::PixelType type, uint32_t side, const P& px, size_t f) {
  auto in = InRAM(side, side, type);
  WriteAll(in, tqacctest::Uniform(px, static_cast<size_t>(side) * side));
  auto out = InRAM(static_cast<uint32_t>(tqacctest::CeilDiv(side, f)), static_cast<uint32_t>(tqacctest::CeilDiv(side, f)), type);
  tqacc::Image2DScalingLinear(in, out, f, f);
  P got{};
  const Bytes b = ReadAll(out);
  std::memcpy(&got, b.data(), sizeof(P));
  return got;
}

TEST(AccImage2DScalingLinear, EntryWalksComplexAndRgb16Blocks) {
  tqacc::SPixelComplexI16 c{};
  c.vPx.m_v[0] = 1000;
  c.vPx.m_v[1] = -1000;
  auto got = EntryScaleUniform(tqacc::CPXI16, 2, c, 2);
  EXPECT_EQ(1000, got.vPx.m_v[0]);
  EXPECT_EQ(-1000, got.vPx.m_v[1]);
  c.vPx.m_v[0] = -32726;
  c.vPx.m_v[1] = 0;
  got = EntryScaleUniform(tqacc::CPXI16, 3, c, 3);
  EXPECT_EQ(-32725, got.vPx.m_v[0]);
  EXPECT_EQ(0, got.vPx.m_v[1]);
  for (size_t f : {2u, 3u, 4u}) {
    tqacc::SPixelRGB16 px{};
    px.u2R = 31;
    px.u2G = 31;
    px.u2B = 63;
    const auto out = EntryScaleUniform(tqacc::RGB16, static_cast<uint32_t>(f), px, f);
    EXPECT_EQ(31, out.u2R) << f;
    EXPECT_EQ(31, out.u2G) << f;
    EXPECT_EQ(63, out.u2B) << f;
  }
  tqacc::SPixelGray8 g{255};
  EXPECT_EQ(252, EntryScaleUniform(tqacc::GRAY8, 4, g, 4).btPx);
  tqacc::SPixelRGBA rgba{};
  rgba.px.u4Word = 0x281E140A;  // bytes 10, 20, 30, 40
  EXPECT_EQ(0x281E140Au, EntryScaleUniform(tqacc::RGBA, 3, rgba, 3).px.u4Word);
}

TEST(AccImage2DScalingLinear, EntryContract) {
  auto in = InRAM(5, 5, tqacc::GRAY8);
  WriteAll(in, Bytes(25, 9));
  auto out = InRAM(3, 3, tqacc::GRAY8);
  EXPECT_REPORT_COND(tqacc::Image2DScalingLinear(in, out, 2, 3), "Different scaling factors for X and Y",
                     "szRx != szRy");
  auto zero = InRAM(5, 5, tqacc::GRAY8);
  WriteAll(zero, Bytes(25, 0));
  EXPECT_NO_REPORT(tqacc::Image2DScalingLinear(zero, out, 2, 3));
  auto narrow = InRAM(2, 3, tqacc::GRAY8);
  EXPECT_REPORT(tqacc::Image2DScalingLinear(in, narrow, 2, 2), "Invalid output width !");
  auto hsi = InRAM(2, 2, tqacc::HSI);
  WriteAll(hsi, Bytes(2 * 2 * hsi.depthInBytes(), 1));
  auto hsiOut = InRAM(1, 1, tqacc::HSI);
  EXPECT_REPORT(tqacc::Image2DScalingLinear(hsi, hsiOut, 2, 2), "Functor pointer is NULL");
  EXPECT_REPORT(tqacc::Image2DScalingLinear(in, out, 0, 0), "Invalid scaling factor");

  auto cpx = InRAM(2, 2, tqacc::CPXF64);
  WriteAll(cpx, Bytes(64, 1));
  auto cpxOut = InRAM(1, 1, tqacc::CPXF64);
  WriteAll(cpxOut, Bytes(16, 0x33));
  tqacctest::CConsoleCapture capture;
  tqacc::Image2DScalingLinear(cpx, cpxOut, 2, 2);
  EXPECT_EQ("[LINEAR]: UNDEFINED FOR CPXF64\n", capture.errText);
  EXPECT_EQ(Bytes(16, 0x33), ReadAll(cpxOut));
}

}  // namespace
