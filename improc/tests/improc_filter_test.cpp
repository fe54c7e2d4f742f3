// Low-pass filter and normalisation: scipy/numpy oracles, constant images, refusals.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "improc_histogram_fixture.h"
#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

TEST(ImageLowPassFilter, IsTheThirteenWideMeanWithZerosOutside) {
  const uint32_t w = 50, h = 40;
  const std::vector<float> a = RandomFloats(w * h, 3, std::uniform_real_distribution<float>(0.5f, 100.0f));
  WriteRaw(tqtest::TempDir() + "/a.f32", a);
  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "a=np.fromfile(d+'/a.f32',dtype=np.float32).reshape(40,50)\n"
      "scipy.ndimage.uniform_filter(a.astype(np.float64),size=13,mode='constant').tofile(d+'/f.f64')\n");
  const std::vector<double> expected = ReadRaw<double>(tqtest::TempDir() + "/f.f64");
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageLowPassFilter(Real32(w, h, a)));
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  ExpectClose(expected, Real32Pixels(out), [](double v) { return 1e-5 * std::fabs(v); },
              [](size_t i) { return std::to_string(i); });
  EXPECT_EQ("ImageLowPassFilter 50x40-REAL32 \n  50x40 Win=13x13 IWxIH=50x40\n", console.outText);
}

TEST(ImageLowPassFilter, SmallImagesAndRefusals) {
  CConsoleCapture console;
  // Every window of a 2 x 1 image holds both pixels.
  EXPECT_EQ((std::vector<float>{3.0f / 169, 3.0f / 169}), Real32Pixels(ValueOf(ImageLowPassFilter(Real32(2, 1, {1, 2})))));
  EXPECT_EQ("Input is NIL", ErrorOf(ImageLowPassFilter(tqacc::CImage2D())));
  EXPECT_EQ("Input not REAL32", ErrorOf(ImageLowPassFilter(improctest::Gray16(2, 2, {1, 2, 3, 4}))));
  const tqacc::CImage2D big = improctest::NewImage(20, 20, tqacc::REAL32);
  EXPECT_EQ("Cannot be applied on subimage", ErrorOf(ImageLowPassFilter(ValueOf(big.subImage(2, 2, 10, 10)))));
  EXPECT_TRUE(tqtest::Reports().empty());
}

class ImageNormalization : public CCountingHistogram {};

TEST_F(ImageNormalization, MatchesNumpyWithTheHistogramStatistics) {
  const uint32_t w = 23, h = 17;
  const std::vector<float> a = RandomFloats(w * h, 9, std::uniform_real_distribution<float>(-40.0f, 250.0f));
  WriteRaw(tqtest::TempDir() + "/a.f32", a);
  CConsoleCapture console;
  const tqacc::CImage2D in = Real32(w, h, a);
  const std::vector<float> normalized = Real32Pixels(ValueOf(ImageNormalize(in)));
  const float mn = answer.scalar[0], mx = answer.scalar[1], avg = answer.scalar[2];
  const std::vector<float> centred = Real32Pixels(ValueOf(ImageSubtractAverage(in)));
  EXPECT_EQ("ImageNormalize 23x17-REAL32 \nImageSubtractAverage 23x17-REAL32 \n", console.outText);
  WriteRaw(tqtest::TempDir() + "/s.f32", std::vector<float>{mn, mx, avg});
  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "a=np.fromfile(d+'/a.f32',dtype=np.float32)\n"
      "mn,mx,av=np.fromfile(d+'/s.f32',dtype=np.float32)\n"
      "assert mn==a.min() and mx==a.max() and abs(float(av)-float(a.astype(np.float64).mean()))<1e-3\n"
      "((a-av)/(mx-mn)).astype(np.float64).tofile(d+'/n.f64')\n"
      "(a-av).astype(np.float64).tofile(d+'/c.f64')\n");
  const auto tolerance = [](double v) { return 1e-6 * std::max(1.0, std::fabs(v)); };
  const auto where = [](size_t i) { return std::to_string(i); };
  ExpectClose(ReadRaw<double>(tqtest::TempDir() + "/n.f64"), normalized, tolerance, where);
  ExpectClose(ReadRaw<double>(tqtest::TempDir() + "/c.f64"), centred, tolerance, where);
}

TEST_F(ImageNormalization, ConstantImagesNormaliseToZeros) {
  CConsoleCapture console;
  EXPECT_EQ(std::vector<float>(6, 0.0f), Real32Pixels(ValueOf(ImageNormalize(Real32(3, 2, std::vector<float>(6, 4.5f))))));
  EXPECT_EQ(std::vector<float>(6, 0.0f),
            Real32Pixels(ValueOf(ImageSubtractAverage(Real32(3, 2, std::vector<float>(6, 4.5f))))));
}

TEST(ImageNormalizationRefusals, Gray16AndNil) {
  using Fn = tqcore::CExpected<tqacc::CImage2D> (*)(const tqacc::CImage2D&);
  for (Fn fn : {ImageNormalize, ImageSubtractAverage}) {
    CConsoleCapture console;
    EXPECT_EQ("Input must be REAL32", ErrorOf(fn(improctest::Gray16(2, 1, {1, 2}))));
    EXPECT_EQ("Input must be REAL32", ErrorOf(fn(tqacc::CImage2D())));
    EXPECT_NE(std::string::npos, console.outText.find(" 2x1-GRAY16 \n"));
    EXPECT_NE(std::string::npos, console.outText.find(" 0x0-UNDEF \n"));
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
