// Percentile stretch, its grey rendering and the channel-wise RGBF32 stretch.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "improc_histogram_fixture.h"
#include "improc_image.h"
#include "improc_test_support.h"
#include "math_vec_inlines.h"

namespace {

using namespace improctest;

class ImageStretch : public CCountingHistogram {};

TEST_F(ImageStretch, Gray16RampMatchesTheHistogramThresholds) {
  const uint32_t w = 64, h = 32;
  std::vector<uint16_t> ramp(w * h);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t(100 + 3 * i);
  float scale = -1.0f;
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageAdjustHistogram(Gray16(w, h, ramp), &scale, 2.0, 98.0));
  EXPECT_EQ(255.0f, scale);
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  const std::vector<float> got = Real32Pixels(out);
  // The reference walks the table that the first analysis left.
  WriteRaw(tqtest::TempDir() + "/ramp.u16", ramp);
  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "a=np.fromfile(d+'/ramp.u16',dtype=np.uint16).astype(np.float32)\n"
      "bins=np.fromfile(d+'/histogram-M-00000001.dat',dtype=np.uint32).astype(np.uint64)\n"
      "n=a.size; B=bins.size; mn=a.min(); mx=a.max(); cs=np.cumsum(bins)\n"
      "def idx(p):\n"
      "  t=int(n*p/100.0); k=np.nonzero(cs>=t)[0]\n"
      "  return int(k[0]) if k.size else 0\n"
      "w=np.float32(mx-mn)/np.float32(B)\n"
      "lo=np.float32(np.float32(idx(2.0))*w)+mn; hi=np.float32(np.float32(idx(98.0))*w)+mn\n"
      "c=np.where((a>=mn)&(a<=lo),lo,a); c=np.where((c>=hi)&(c<=mx),hi,c).astype(np.float32)\n"
      "k=np.float32(255)/np.float32(c.max()-c.min())\n"
      "(k*c-k*c.min()).astype(np.float32).tofile(d+'/ref.f32')\n");
  const std::vector<float> expected = ReadRaw<float>(tqtest::TempDir() + "/ref.f32");
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(expected[i], got[i], 1e-3) << i;
    EXPECT_GE(got[i], 0.0f) << i;
    EXPECT_LE(got[i], 255.0f) << i;
  }
  EXPECT_EQ(0.0f, got.front());
  EXPECT_EQ(255.0f, got.back());
}

TEST_F(ImageStretch, EdgeRanges) {
  CConsoleCapture console;
  float scale = 0.0f;
  // A range below 1 still spans 0..255, reported with scale 255.
  const std::vector<float> small =
      Real32Pixels(ValueOf(ImageAdjustHistogram(Real32(4, 1, {0.25f, 0.5f, 0.625f, 0.75f}), &scale, 0.0, 100.0)));
  EXPECT_EQ(255.0f, scale);
  EXPECT_EQ(0.0f, small[0]);
  EXPECT_NEAR(255.0f, small[3], 1e-3);
  EXPECT_NEAR(127.5f, small[1], 1e-2);
  // A constant image gives zeros; a null scale pointer is accepted.
  EXPECT_EQ(std::vector<float>(6, 0.0f),
            Real32Pixels(ValueOf(ImageAdjustHistogram(Real32(3, 2, std::vector<float>(6, 7.0f)), nullptr, 2.0, 98.0))));
  // Percentages outside 0..100 (negative ones, NaN) put their threshold at the minimum.
  const std::vector<float> values = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::vector<float> plain = Real32Pixels(ValueOf(ImageAdjustHistogram(Real32(10, 1, values), nullptr, 0.0, 100.0)));
  for (double lo : {-5.0, std::nan("")})
    EXPECT_EQ(plain, Real32Pixels(ValueOf(ImageAdjustHistogram(Real32(10, 1, values), nullptr, lo, 100.0)))) << lo;
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(ImageStretch, ColourImagesAreEqualisedWithoutAScale) {
  tqacc::CImage2D rgba = improctest::NewImage(4, 2, tqacc::RGBA);
  {
    tqacc::CImage2DPixelWriter<tqacc::SPixelRGBA> writer(rgba);
    for (uint32_t y = 0; y < 2; ++y) {
      tqacc::SPixelRGBA* row = ValueOf(writer.scanlineAt(0, y));
      for (uint32_t x = 0; x < 4; ++x) row[x].px.u4Word = 0xFF000000u | ((10 + 20 * x + y) * 0x010101u);
    }
  }
  float scale = -7.0f;
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageAdjustHistogram(rgba, &scale, 2.0, 98.0));
  EXPECT_EQ(-7.0f, scale);
  EXPECT_EQ(tqacc::RGBA, out.info().type);
  EXPECT_EQ(4u, out.widthInPixel());
  // The grey rendering of the colour path takes a scale of 0, that is 1.
  EXPECT_EQ(tqacc::RGB24, ValueOf(ImageAdjustForRGB(rgba, 2.0, 98.0)).info().type);
}

TEST_F(ImageStretch, GreyRenderingHasEqualChannels) {
  std::vector<uint16_t> values(30);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t((i * 37) % 101);
  CConsoleCapture console;
  const tqacc::CImage2D in = Gray16(6, 5, values);
  const std::vector<float> adjusted = Real32Pixels(ValueOf(ImageAdjustHistogram(in, nullptr, 2.0, 98.0)));
  const tqacc::CImage2D rgb = ValueOf(ImageAdjustForRGB(in, 2.0, 98.0));
  EXPECT_EQ(tqacc::RGB24, rgb.info().type);
  const auto pixels = PixelsOf<tqacc::SPixelRGB24>(rgb, [](const tqacc::SPixelRGB24& p) {
    return std::vector<int>{p.btR, p.btG, p.btB};
  });
  ASSERT_EQ(adjusted.size(), pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(pixels[i][0], pixels[i][1]) << i;
    EXPECT_EQ(pixels[i][0], pixels[i][2]) << i;
    // The renderer's own rounding may land one level above the truncated value.
    EXPECT_NEAR(int(adjusted[i] / 255.0f * 255.0f), pixels[i][0], 1) << i;
  }
}

TEST_F(ImageStretch, NilInputsAreRefused) {
  CConsoleCapture console;
  float scale = 3.0f;
  EXPECT_EQ("Input is NIL", ErrorOf(ImageAdjustHistogram(tqacc::CImage2D(), &scale, 2, 98)));
  EXPECT_EQ(3.0f, scale);
  EXPECT_EQ("Input is NIL", ErrorOf(ImageAdjustForRGB(tqacc::CImage2D(), 2, 98)));
  EXPECT_EQ("Input is NIL", ErrorOf(ImageRGBF32ToRGB(tqacc::CImage2D())));
  EXPECT_EQ("Input not RGBF32", ErrorOf(ImageRGBF32ToRGB(improctest::NewImage(2, 2, tqacc::REAL32))));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(ImageStretch, Rgbf32ChannelsAreStretchedApart) {
  // Red spans 0..10, green 100..300, blue is constant.
  const std::vector<tqmath::Vec<float, 3>> values = {{0, 100, 5}, {10, 300, 5}, {2.5f, 250, 5}, {7, 101, 5}};
  const tqacc::CImage2D in = ImageOf<tqacc::SPixelRGBF32>(
      2, 2, values, [](tqacc::SPixelRGBF32& p, const tqmath::Vec<float, 3>& v) { p.vPx = v; });
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageRGBF32ToRGB(in));
  EXPECT_EQ("  MIN:0.000000,100.000000,5.000000 MAX:10.000000,300.000000,5.000000\n", console.outText);
  const auto pixels = PixelsOf<tqacc::SPixelRGB24>(out, [](const tqacc::SPixelRGB24& p) {
    return std::vector<int>{p.btR, p.btG, p.btB};
  });
  const auto stretch = [](float v, float lo, float hi) { return int(((v - lo) * 255.0f) / (hi - lo)); };
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(stretch(values[i].x(), 0, 10), pixels[i][0]) << i;
    EXPECT_EQ(stretch(values[i].y(), 100, 300), pixels[i][1]) << i;
    EXPECT_EQ(0, pixels[i][2]) << i;
  }
  EXPECT_EQ(0, pixels[0][0]);
  EXPECT_EQ(255, pixels[1][1]);
}

}  // namespace
