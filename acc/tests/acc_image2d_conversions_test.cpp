// The pixel-type conversion matrix: per-pixel results of whole-image conversions, the common
// area, refused pairs and the table's first use from several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "acc_image2d_conversions.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_convert.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::Bytes;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

template <typename T>
Bytes BytesOf(std::initializer_list<T> values) {
  Bytes out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}


// One row of pixels of type `in`, converted into a fresh row of type `out`.
Bytes Convert(tqacc::PixelType in, const Bytes& pixels, tqacc::PixelType out) {
  const uint32_t n = static_cast<uint32_t>(pixels.size() / tqacc::PixelSize(in, 1));
  CImage2D src = InRAM(n, 1, in);
  WriteAll(src, pixels);
  CImage2D dst = InRAM(n, 1, out);
  EXPECT_EQ("", ErrorOf(CImage2DUtility::Pixel2Pixel(src, dst)));
  return ReadAll(dst);
}

struct SCase {
  const char* what;
  tqacc::PixelType in;
  Bytes pixels;
  tqacc::PixelType out;
  Bytes expected;
};

TEST(Image2DConversions, PixelResultsFollowTheOneRuleOfEachPair) {
  const float nan = std::nanf("");
  const std::vector<SCase> cases = {
      {"real32 to gray8 wraps, NaN and huge give 0", tqacc::REAL32, BytesOf<float>({300.7f, -1.0f, nan, 1e10f}),
       tqacc::GRAY8, {44, 255, 0, 0}},
      {"rgb24 luminance to gray8", tqacc::RGB24, {255, 255, 255, 128, 128, 128, 255, 0, 0, 200, 100, 50},
       tqacc::GRAY8, {255, 128, 54, 117}},
      {"abgr to rgba by channel", tqacc::ABGR, {0x0a, 0x14, 0x1e, 0x28}, tqacc::RGBA, {0x28, 0x1e, 0x14, 0x0a}},
      {"abgr to bgr24 by channel", tqacc::ABGR, {0x0a, 0x14, 0x1e, 0x28}, tqacc::BGR24, {0x14, 0x1e, 0x28}},
      {"rgba to abgr by channel", tqacc::RGBA, {1, 2, 3, 4}, tqacc::ABGR, {4, 3, 2, 1}},
      {"cpxi16 modulus wraps to 16 bits, sign-extended word", tqacc::CPXI16, BytesOf<int16_t>({30000, 30000}),
       tqacc::RGBA, {0xba, 0xa5, 0xff, 0xff}},
      {"cpxf32 modulus into rgb24 red", tqacc::CPXF32, BytesOf<float>({3.0f, 4.0f}), tqacc::RGB24, {5, 0, 0}},
      {"rgb16 identity keeps the pixel", tqacc::RGB16, BytesOf<uint16_t>({0x7FFF, 0x1234}), tqacc::RGB16,
       BytesOf<uint16_t>({0x7FFF, 0x1234})},
      {"gray16 to gray8 keeps the low byte", tqacc::GRAY16, BytesOf<uint16_t>({0x1234}), tqacc::GRAY8, {0x34}},
      {"gray16 to rgb24 low byte in every channel", tqacc::GRAY16, BytesOf<uint16_t>({0x1234}), tqacc::RGB24,
       {0x34, 0x34, 0x34}},
      {"gray8 to abgr opaque grey", tqacc::GRAY8, {7}, tqacc::ABGR, {255, 7, 7, 7}},
      {"bgr24 to rgb24 by channel", tqacc::BGR24, {10, 20, 30}, tqacc::RGB24, {30, 20, 10}},
      {"rgb24 to rgba opaque", tqacc::RGB24, {1, 2, 3}, tqacc::RGBA, {1, 2, 3, 255}},
      {"abgr white alpha 128 to gray8", tqacc::ABGR, {128, 255, 255, 255}, tqacc::GRAY8, {128}},
      {"real32 to gray16 wraps", tqacc::REAL32, BytesOf<float>({70000.0f, -1.0f}), tqacc::GRAY16,
       BytesOf<uint16_t>({4464, 65535})},
      {"real32 to cpxu32 keeps the low 32 bits", tqacc::REAL32, BytesOf<float>({-1.0f}), tqacc::CPXU32,
       BytesOf<uint32_t>({4294967295u, 0})},
      {"real32 to abgr: the word", tqacc::REAL32, BytesOf<float>({255.0f}), tqacc::ABGR, {255, 0, 0, 0}},
      {"real32 to rgb16 word placement", tqacc::REAL32, BytesOf<float>({5.0f}), tqacc::RGB16,
       BytesOf<uint16_t>({5 << 10})},
      {"cpxf32 to cpxf32 keeps the modulus", tqacc::CPXF32, BytesOf<float>({3.0f, -4.0f}), tqacc::CPXF32,
       BytesOf<float>({5.0f, 0.0f})},
      {"rgbf32 to rgbf32 keeps the length", tqacc::RGBF32, BytesOf<float>({1.0f, 2.0f, 2.0f}), tqacc::RGBF32,
       BytesOf<float>({3.0f, 0.0f, 0.0f})},
      {"cpxu16 exact modulus", tqacc::CPXU16, BytesOf<uint16_t>({30000, 40000, 50000, 50000}), tqacc::REAL32,
       BytesOf<float>({50000.0f, 5174.0f})},
      {"cpxi32 exact modulus", tqacc::CPXI32, BytesOf<int32_t>({100000, 0}), tqacc::REAL32, BytesOf<float>({100000.0f})},
      {"cpxf64 beyond 32 bits into abgr", tqacc::CPXF64, BytesOf<double>({3e9, 4e9}), tqacc::ABGR,
       {0, 242, 5, 42}},
      {"rgb24 white as real64 is the 24-bit value", tqacc::RGB24, {255, 255, 255}, tqacc::REAL64,
       BytesOf<double>({16777215.0})},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.expected, Convert(c.in, c.pixels, c.out)) << c.what;
}

TEST(Image2DConversions, ExactIntegerModuliAndTheLuminanceValue) {
  auto real = [](tqacc::PixelType in, const Bytes& px) {
    float v = 0;
    std::memcpy(&v, Convert(in, px, tqacc::REAL32).data(), 4);
    return v;
  };
  EXPECT_EQ(-19196.0f, real(tqacc::CPXI16, BytesOf<int16_t>({-32768, -32768})));
  EXPECT_EQ(-32768.0f, real(tqacc::CPXI16, BytesOf<int16_t>({-32768, 0})));
  EXPECT_EQ(46341.0f, real(tqacc::CPXI32, BytesOf<int32_t>({46341, 0})));
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", real(tqacc::RGB24, {255, 0, 0}));
  EXPECT_STREQ("54.2129974", text);
  // RGB24 from the 32-bit scalar: red in the low byte.
  const tqacc::SPixelRGB24 p = tqacc::PixelFromScalar<tqacc::SPixelRGB24, unsigned int>(0x123456u);
  EXPECT_EQ((Bytes{0x56, 0x34, 0x12}), (Bytes{p.btR, p.btG, p.btB}));
  EXPECT_EQ(INT32_MIN, tqacc::T32(std::nan("")));
  EXPECT_EQ(INT64_MIN, tqacc::T64(1e300));
}

TEST(Image2DConversions, OnlyTheCommonTopLeftAreaIsWritten) {
  CImage2D src = InRAM(4, 6, tqacc::GRAY8);
  WriteAll(src, Bytes(24, 7));
  CImage2D dst = InRAM(10, 10, tqacc::GRAY16);
  WriteAll(dst, Bytes(200, 0xAB));
  ASSERT_EQ("", ErrorOf(CImage2DUtility::Pixel2Pixel(src, dst)));
  const Bytes out = ReadAll(dst);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint16_t v = uint16_t(out[(y * 10 + x) * 2] | (out[(y * 10 + x) * 2 + 1] << 8));
      EXPECT_EQ((x < 4 && y < 6) ? 7 : 0xABAB, v) << x << "," << y;
    }
}

TEST(Image2DConversions, PairsWithoutACellAreRefusedUntouched) {
  CImage2D gray = InRAM(2, 2, tqacc::GRAY8);
  CImage2D nil;
  EXPECT_EQ("Unable to convert: missing type/type.", ErrorOf(CImage2DUtility::Pixel2Pixel(gray, nil)));
  EXPECT_TRUE(nil.isNIL());
  CImage2D hsi = InRAM(2, 2, tqacc::HSI);
  WriteAll(gray, Bytes(4, 9));
  EXPECT_EQ("Unable to convert: missing type/type.", ErrorOf(CImage2DUtility::Pixel2Pixel(hsi, gray)));
  EXPECT_EQ(Bytes(4, 9), ReadAll(gray));
  CImage2D ch4 = InRAM(2, 2, tqacc::CH4F32);
  EXPECT_EQ("Unable to convert: missing type/type.", ErrorOf(CImage2DUtility::Pixel2Pixel(gray, ch4)));
}

TEST(Image2DConversions, CellChecksItsInputAndCreatesANilOutput) {
  auto cell = tqacc::detail::FindConversionCell(tqacc::GRAY8, tqacc::GRAY8);
  ASSERT_NE(nullptr, cell);
  CImage2D g16 = InRAM(3, 2, tqacc::GRAY16);
  CImage2D nil;
  tqcore::CExpected<bool> bad = cell(g16, nil);
  ASSERT_TRUE(bad.isError());
  const tqcore::CError& e = bad.error();
  EXPECT_STREQ("Bad input type !", e.messageOnly());
  EXPECT_EQ(0u, std::string(e.module()).rfind("image2d_conversions", 0)) << e.module();
  EXPECT_TRUE(nil.isNIL());
  CImage2D g8 = InRAM(3, 2, tqacc::GRAY8);
  WriteAll(g8, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ("", ErrorOf(cell(g8, nil)));
  ASSERT_FALSE(nil.isNIL());
  EXPECT_EQ(3u, nil.widthInPixel());
  EXPECT_EQ(tqacc::GRAY8, nil.info().type);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), ReadAll(nil));
  // A direct call with an output of another type writes nothing.
  CImage2D wrong = InRAM(3, 2, tqacc::GRAY16);
  WriteAll(wrong, Bytes(12, 0xEE));
  EXPECT_EQ("Bad output type !", ErrorOf(cell(g8, wrong)));
  EXPECT_EQ(Bytes(12, 0xEE), ReadAll(wrong));
}

TEST(Image2DConversions, FirstConversionsFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &ok] {
      CImage2D src = InRAM(4, 4, tqacc::GRAY8);
      CImage2D dst = InRAM(4, 4, tqacc::REAL32);
      tqcore::CExpected<bool> r = CImage2DUtility::Pixel2Pixel(src, dst);
      ok[t] = r.isError() ? (r.error(), 0) : 1;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(8, 1), ok);
}

}  // namespace
