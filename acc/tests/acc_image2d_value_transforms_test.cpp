// The image utility's value transforms: magnitude, power, decibels, float and 16-bit samples;
// their checks (all before anything is written) and named per-pixel values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d_bytes.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::Bytes;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::Uniform;
using tqacctest::WriteAll;

using Transform = tqcore::CExpected<bool> (*)(CImage2D&, const CImage2D&);

// The single output pixel of transform applied to a 1 x 1 input holding `pixel`.
template <typename Out, typename In>
Out One(Transform transform, tqacc::PixelType inType, tqacc::PixelType outType, const In& pixel) {
  CImage2D in = InRAM(1, 1, inType);
  WriteAll(in, Uniform(pixel, 1));
  CImage2D out = InRAM(1, 1, outType);
  EXPECT_EQ("", ErrorOf(transform(out, in)));
  Out value;
  const Bytes bytes = ReadAll(out);
  std::memcpy(&value, bytes.data(), sizeof(Out));
  return value;
}

float F32(Transform t, tqacc::PixelType inType, const auto& pixel) {
  return One<float>(t, inType, tqacc::REAL32, pixel);
}
double F64(Transform t, tqacc::PixelType inType, const auto& pixel) {
  return One<double>(t, inType, tqacc::REAL64, pixel);
}

TEST(Image2DValueTransforms, NamedPowersAndMagnitudes) {
  const tqacc::SPixelRGB24 white{255, 255, 255};
  EXPECT_EQ(0.5619226098060608, double(F32(CImage2DUtility::ImgToPowerF32, tqacc::RGB24, white)));
  EXPECT_EQ(0.5619226469176866, F64(CImage2DUtility::ImgToPowerF64, tqacc::RGB24, white));
  EXPECT_EQ(0.749614953994751, double(F32(CImage2DUtility::ImgToAbs32, tqacc::RGB24, white)));
  EXPECT_EQ(0.7496149991280101, F64(CImage2DUtility::ImgToAbs64, tqacc::RGB24, white));
  const tqacc::SPixelRGB16 white16{31, 31, 63};
  EXPECT_EQ(0.5619226098060608, double(F32(CImage2DUtility::ImgToPowerF32, tqacc::RGB16, white16)));
  EXPECT_EQ(0.5115110278129578,
            double(F32(CImage2DUtility::ImgToPowerF32, tqacc::RGB24, tqacc::SPixelRGB24{0, 255, 0})));
  EXPECT_EQ(0.511511049958191, F64(CImage2DUtility::ImgToPowerF64, tqacc::RGB24, tqacc::SPixelRGB24{0, 255, 0}));
  EXPECT_EQ(0.10000000353902572, F64(CImage2DUtility::ImgToAbs64, tqacc::REAL32, tqacc::SPixelF32{0.1f}));
  EXPECT_EQ(0.10000000149011612, double(F32(CImage2DUtility::ImgToAbs32, tqacc::REAL32, tqacc::SPixelF32{0.1f})));
  const tqacc::SPixelComplexI16 low{{-32768, -32768}};
  EXPECT_EQ(46340.94921875, double(F32(CImage2DUtility::ImgToAbs32, tqacc::CPXI16, low)));
  EXPECT_EQ(46340.95001184158, F64(CImage2DUtility::ImgToAbs64, tqacc::CPXI16, low));
  EXPECT_EQ(2147483648.0, F64(CImage2DUtility::ImgToPowerF64, tqacc::CPXI16, low));
  EXPECT_EQ(5.0f, F32(CImage2DUtility::ImgToAbs32, tqacc::CPXI16, tqacc::SPixelComplexI16{{3, 4}}));
  // Unsigned 32-bit parts: the sum of squares needs 65 bits and is converted once.
  const tqacc::SPixelComplexU32 big{{4294967295u, 4294967295u}};
  EXPECT_EQ(36893488130239234050.0, F64(CImage2DUtility::ImgToPowerF64, tqacc::CPXU32, big));
  EXPECT_EQ(36893488147419103232.0f, F32(CImage2DUtility::ImgToPowerF32, tqacc::CPXU32, big));
  EXPECT_TRUE(std::isinf(F32(CImage2DUtility::ImgToPowerF32, tqacc::REAL32, tqacc::SPixelF32{1e20f})));
  EXPECT_EQ(1e20, F64(CImage2DUtility::ImgToAbs64, tqacc::REAL64, tqacc::SPixelF64{1e20}));
  EXPECT_EQ(65535.0f, F32(CImage2DUtility::ImgToAbs32, tqacc::GRAY16, tqacc::SPixelGray16{65535}));
  EXPECT_EQ(0.0f, F32(CImage2DUtility::ImgToAbs32, tqacc::RGBA, tqacc::SPixelRGBA{{{0, 0, 0, 255}}}));
}

TEST(Image2DValueTransforms, DecibelsToPower) {
  const auto db = CImage2DUtility::DbImgToPowerF32;
  EXPECT_EQ(0.10000000149011612, double(F32(db, tqacc::REAL32, tqacc::SPixelF32{-10.0f})));
  EXPECT_EQ(1000.0f, F32(db, tqacc::REAL32, tqacc::SPixelF32{30.0f}));
  EXPECT_EQ(1.0f, F32(db, tqacc::GRAY8, tqacc::SPixelGray8{0}));
  EXPECT_TRUE(std::isfinite(F32(db, tqacc::GRAY16, tqacc::SPixelGray16{385})));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), F32(db, tqacc::GRAY16, tqacc::SPixelGray16{386}));
  EXPECT_EQ(0.0f, F32(db, tqacc::REAL32, tqacc::SPixelF32{-455.0f}));
  EXPECT_EQ(10.0f, F32(db, tqacc::REAL64, tqacc::SPixelF64{10.0}));
}

TEST(Image2DValueTransforms, SampleConversions) {
  auto toF32 = [](tqacc::PixelType t, const auto& p) { return F32(CImage2DUtility::ImgTofloat32, t, p); };
  auto toU16 = [](tqacc::PixelType t, const auto& p) {
    return One<uint16_t>(CImage2DUtility::ImgTouint16, t, tqacc::GRAY16, p);
  };
  EXPECT_EQ(1.0f, toF32(tqacc::RGB24, tqacc::SPixelRGB24{255, 255, 255}));
  EXPECT_EQ(0.9997168779373169, double(toF32(tqacc::RGB24, tqacc::SPixelRGB24{255, 255, 254})));
  EXPECT_EQ(0.2125999927520752, double(toF32(tqacc::BGR24, tqacc::SPixelBGR24{0, 0, 255})));
  EXPECT_EQ(200.0f, toF32(tqacc::GRAY8, tqacc::SPixelGray8{200}));
  EXPECT_EQ(0.100000001490116119384765625, double(toF32(tqacc::REAL64, tqacc::SPixelF64{0.1})));
  EXPECT_EQ(4464, toU16(tqacc::REAL32, tqacc::SPixelF32{70000.5f}));
  EXPECT_EQ(65535, toU16(tqacc::REAL32, tqacc::SPixelF32{-1.0f}));
  EXPECT_EQ(0, toU16(tqacc::REAL32, tqacc::SPixelF32{std::nanf("")}));
  EXPECT_EQ(0, toU16(tqacc::REAL32, tqacc::SPixelF32{3.0e9f}));
  EXPECT_EQ(200, toU16(tqacc::GRAY8, tqacc::SPixelGray8{200}));
  // Colours scale their luminance to the 16-bit range.
  EXPECT_EQ(65535, toU16(tqacc::RGB24, tqacc::SPixelRGB24{255, 255, 255}));
  EXPECT_EQ(13932, toU16(tqacc::RGB24, tqacc::SPixelRGB24{255, 0, 0}));
  const auto cf = One<tqacc::SPixelComplexF32>(CImage2DUtility::ImgTofloat32, tqacc::CPXU32, tqacc::CPXF32,
                                               tqacc::SPixelComplexU32{{4294967295u, 16777217u}});
  EXPECT_EQ(4294967296.0f, cf.vPx.m_v[0]);
  EXPECT_EQ(16777216.0f, cf.vPx.m_v[1]);
  const auto cu = One<tqacc::SPixelComplexU16>(CImage2DUtility::ImgTouint16, tqacc::CPXF32, tqacc::CPXU16,
                                               tqacc::SPixelComplexF32{{-1.5f, 70000.7f}});
  EXPECT_EQ(65535, cu.vPx.m_v[0]);
  EXPECT_EQ(4464, cu.vPx.m_v[1]);
  const auto ci = One<tqacc::SPixelComplexU16>(CImage2DUtility::ImgTouint16, tqacc::CPXI16, tqacc::CPXU16,
                                               tqacc::SPixelComplexI16{{-32768, -1}});
  EXPECT_EQ(32768, ci.vPx.m_v[0]);
  EXPECT_EQ(65535, ci.vPx.m_v[1]);
}

struct SCheckCase {
  Transform transform;
  uint32_t inW, inH;
  tqacc::PixelType inType;
  uint32_t outW, outH;
  tqacc::PixelType outType;
  const char* message;
};

TEST(Image2DValueTransforms, ChecksComeFirstInTheirOrderAndLeaveTheOutputUnchanged) {
  using U = CImage2DUtility;
  const std::vector<SCheckCase> cases = {
      {U::ImgToAbs32, 4, 3, tqacc::REAL32, 5, 2, tqacc::REAL32, "Images with non equal widths"},
      {U::ImgToAbs64, 4, 3, tqacc::REAL32, 4, 2, tqacc::REAL64, "Images with non equal heights"},
      {U::ImgToAbs32, 4, 3, tqacc::REAL32, 4, 3, tqacc::GRAY16, "Destination images pixel type must be real REAL32."},
      {U::ImgToAbs64, 4, 3, tqacc::REAL32, 4, 3, tqacc::REAL32, "Destination images pixel type must be real REAL64."},
      {U::ImgToPowerF32, 4, 3, tqacc::CPXF32, 4, 3, tqacc::REAL64, "Destination images pixel type must be real REAL32."},
      {U::ImgToPowerF64, 4, 3, tqacc::HSI, 4, 3, tqacc::REAL64, "Unsupported pixel type"},
      {U::DbImgToPowerF32, 4, 3, tqacc::RGB24, 4, 3, tqacc::REAL32, "Unsupported pixel type."},
      {U::DbImgToPowerF32, 5, 3, tqacc::ABGR, 4, 3, tqacc::REAL32, "Images with non equal widths"},
      {U::DbImgToPowerF32, 4, 3, tqacc::CPXF32, 4, 3, tqacc::REAL32, "Unsupported pixel type."},
      {U::DbImgToPowerF32, 4, 3, tqacc::RGBF32, 4, 3, tqacc::REAL32, "Unsupported pixel type"},
      {U::ImgTofloat32, 4, 3, tqacc::GRAY16, 5, 4, tqacc::REAL32, "Images with non equal widths."},
      {U::ImgTofloat32, 4, 3, tqacc::GRAY16, 4, 2, tqacc::REAL32, "Images with non equal heights."},
      {U::ImgTofloat32, 4, 3, tqacc::GRAY16, 4, 3, tqacc::GRAY16, "Destination images pixel type must be real REAL32."},
      {U::ImgTofloat32, 4, 3, tqacc::CPXI32, 4, 3, tqacc::REAL32,
       "Destination images pixel type must be complex CPXF32."},
      {U::ImgTouint16, 4, 3, tqacc::REAL32, 4, 3, tqacc::REAL32, "Destination images pixel type must be real GRAY16."},
      {U::ImgTouint16, 4, 3, tqacc::CPXF64, 4, 3, tqacc::GRAY16,
       "Destination images pixel type must be complex CPXU16."},
      {U::ImgTouint16, 4, 3, tqacc::HSI, 4, 3, tqacc::GRAY16, "Unsupported pixel type"},
  };
  for (const SCheckCase& c : cases) {
    CImage2D in = InRAM(c.inW, c.inH, c.inType);
    WriteAll(in, Bytes(in.widthInPixel() * in.heightInPixel() * in.depthInBytes(), 0x11));
    CImage2D out = InRAM(c.outW, c.outH, c.outType);
    const Bytes before(out.widthInPixel() * out.heightInPixel() * out.depthInBytes(), 0x5A);
    WriteAll(out, before);
    EXPECT_EQ(c.message, ErrorOf(c.transform(out, in))) << c.message;
    EXPECT_EQ(before, ReadAll(out)) << c.message;
  }
}

TEST(Image2DValueTransforms, EveryPixelOfALargerImage) {
  // Rows and columns are walked in full: a 5 x 3 ramp squares into its REAL64 power.
  CImage2D in = InRAM(5, 3, tqacc::GRAY16);
  std::vector<uint16_t> ramp(15);
  for (int i = 0; i < 15; ++i) ramp[i] = uint16_t(4000 * i + 7);
  Bytes bytes(30);
  std::memcpy(bytes.data(), ramp.data(), 30);
  WriteAll(in, bytes);
  CImage2D out = InRAM(5, 3, tqacc::REAL64);
  ASSERT_EQ("", ErrorOf(CImage2DUtility::ImgToPowerF64(out, in)));
  const Bytes got = ReadAll(out);
  for (int i = 0; i < 15; ++i) {
    double v;
    std::memcpy(&v, &got[i * 8], 8);
    EXPECT_EQ(double(uint64_t(ramp[i]) * ramp[i]), v) << i;
  }
}

}  // namespace
