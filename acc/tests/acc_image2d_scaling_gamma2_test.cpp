// Gamma-2 scaling entries: block means, diagonal moduli, RGB16 unchanged and the entry checks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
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

Bytes Gamma2(tqacc::PixelType type, uint32_t w, uint32_t h, const Bytes& bytes, size_t f, uint8_t fill = 0x33) {
  auto in = InRAM(w, h, type);
  WriteAll(in, bytes);
  auto out = InRAM(static_cast<uint32_t>(tqacctest::CeilDiv(w, f)), static_cast<uint32_t>(tqacctest::CeilDiv(h, f)), type);
  WriteAll(out, Bytes(out.widthInPixel() * out.heightInPixel() * out.depthInBytes(), fill));
  tqacc::Image2DScalingGamma2(in, out, f, f);
  return ReadAll(out);
}

TEST(AccImage2DScalingGamma2, NamedCases) {
  EXPECT_EQ((Bytes{234, 235, 235, 235}), Gamma2(tqacc::GRAY8, 4, 4, Bytes(16, 235), 3));
  EXPECT_EQ((Bytes{10, 20, 30, 40}), Gamma2(tqacc::ABGR, 3, 3, tqacctest::Uniform(std::array<uint8_t, 4>{10, 20, 30, 40}, 9), 3));
  EXPECT_EQ((Bytes{10, 20, 30, 40}), Gamma2(tqacc::RGBA, 3, 3, tqacctest::Uniform(std::array<uint8_t, 4>{10, 20, 30, 40}, 9), 3));
  EXPECT_EQ((Bytes{10, 20, 30}), Gamma2(tqacc::RGB24, 2, 2, tqacctest::Uniform(std::array<uint8_t, 3>{10, 20, 30}, 4), 2));

  tqacc::SPixelComplexF32 c{};
  c.vPx.m_v[0] = 3.0f;
  c.vPx.m_v[1] = 4.0f;
  std::vector<float> got(8);
  const Bytes cOut = Gamma2(tqacc::CPXF32, 3, 3, tqacctest::Uniform(c, 9), 2);
  std::memcpy(got.data(), cOut.data(), 32);
  EXPECT_EQ(5.0f, got[0]);
  EXPECT_EQ(0.0f, got[1]);
  EXPECT_EQ(2.5f, got[4]);  // output (0, 1): only the sample in row 2 exists
  EXPECT_EQ(0.0f, got[5]);

  tqacc::SPixelComplexU16 u{};
  u.vPx.m_v[0] = 30000;
  u.vPx.m_v[1] = 40000;
  const Bytes uOut = Gamma2(tqacc::CPXU16, 2, 2, tqacctest::Uniform(u, 4), 2);
  uint16_t parts[2];
  std::memcpy(parts, uOut.data(), 4);
  EXPECT_EQ(50000, parts[0]);
  EXPECT_EQ(0, parts[1]);

  // RGB16 is left as it was, and nothing is printed.
  tqacctest::CConsoleCapture capture;
  EXPECT_EQ(Bytes(2, 0x33), Gamma2(tqacc::RGB16, 2, 2, Bytes(8, 0x7F), 2));
  EXPECT_EQ("", capture.errText);
}

TEST(AccImage2DScalingGamma2, ZeroInputAndUndefinedTypes) {
  EXPECT_EQ(Bytes(4, 0x33), Gamma2(tqacc::GRAY8, 4, 4, Bytes(16, 0), 2));
  auto in = InRAM(4, 4, tqacc::GRAY8);
  WriteAll(in, Bytes(16, 0));
  auto out = InRAM(2, 2, tqacc::GRAY8);
  WriteAll(out, Bytes(4, 0x33));
  tqacc::Image2DScalingGamma2Other(in, out, 2, 2);
  EXPECT_EQ(Bytes(4, 0), ReadAll(out));

  tqacctest::CConsoleCapture capture;
  EXPECT_EQ(Bytes(16, 0x33), Gamma2(tqacc::CPXF64, 2, 2, Bytes(64, 1), 2));
  EXPECT_EQ("[GAMMA2-OTHER]: UNDEFINED FOR CPXF64\n", capture.errText);
}

TEST(AccImage2DScalingGamma2, EntryContract) {
  auto in = InRAM(5, 5, tqacc::GRAY8);
  WriteAll(in, Bytes(25, 9));
  auto out = InRAM(3, 3, tqacc::GRAY8);
  auto other = InRAM(3, 3, tqacc::GRAY16);
  EXPECT_REPORT_COND(tqacc::Image2DScalingGamma2(in, other, 2, 3), "Different scaling factors for X and Y",
                     "szRx != szRy");
  EXPECT_REPORT(tqacc::Image2DScalingGamma2(in, other, 2, 2), "Input and output image pixel types do not match");
  auto narrow = InRAM(2, 3, tqacc::GRAY8);
  EXPECT_REPORT(tqacc::Image2DScalingGamma2(in, narrow, 2, 2), "Invalid output width !");
  EXPECT_REPORT(tqacc::Image2DScalingGamma2(in, out, 0, 0), "Invalid scaling factor");
  auto rgba = InRAM(2, 2, tqacc::RGBA);
  WriteAll(rgba, Bytes(16, 1));
  auto rgbaOut = InRAM(1, 1, tqacc::RGBA);
  EXPECT_REPORT_COND(tqacc::Image2DScalingGamma2Other(rgba, rgbaOut, 2, 2), "Not with this array",
                     "szIndex == static_cast<size_t>(PixelType::RGBA)");
  EXPECT_NO_REPORT(tqacc::Image2DScalingGamma2(rgba, rgbaOut, 2, 2));
  EXPECT_EQ(Bytes(4, 1), ReadAll(rgbaOut));
  auto hsi = InRAM(2, 2, tqacc::HSI);
  WriteAll(hsi, Bytes(2 * 2 * hsi.depthInBytes(), 1));
  auto hsiOut = InRAM(1, 1, tqacc::HSI);
  EXPECT_REPORT(tqacc::Image2DScalingGamma2(hsi, hsiOut, 2, 2), "Functor pointer is NULL");
}

}  // namespace
