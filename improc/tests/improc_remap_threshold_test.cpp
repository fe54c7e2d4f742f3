#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Equal values, NaN matching NaN.
void ExpectPixels(const std::vector<float>& expected, const std::vector<float>& got, const char* what) {
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(got[i])) << what << " " << i;
    else EXPECT_EQ(expected[i], got[i]) << what << " " << i;
  }
}

TEST(ImageRemap, StretchesLinearlyWithoutClamping) {
  const tqacc::CImage2D in = Real32(5, 1, {10, 15, 20, 30, 0});
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageRemapValue(in, 10, 20, 255));
  EXPECT_EQ("ImageRemapValue 5x1-REAL32 \n", console.outText);
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  ExpectPixels({0, 127.5f, 255, 510, -255}, Real32Pixels(out), "remap");
  ExpectPixels({10, 15, 20, 30, 0}, Real32Pixels(in), "input untouched");

  // k x v - k x a, in single precision: (v - a) x k would round differently here.
  const float a = 0.1f, b = 0.7f, c = 3.0f, v = 0.3f;
  const float k = c / (b - a);
  const tqacc::CImage2D one = ValueOf(ImageRemapValue(Real32(1, 1, {v}), a, b, c));
  EXPECT_EQ(k * v - k * a, Real32Pixels(one)[0]);

  // An empty range is not guarded.
  const auto flat = Real32Pixels(ValueOf(ImageRemapValue(Real32(3, 1, {1, 2, 3}), 2, 2, 1)));
  for (float f : flat) EXPECT_FALSE(std::isfinite(f)) << f;
}

TEST(ImageRemap, RefusesAnythingButReal32) {
  CConsoleCapture console;
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageRemapValue(improctest::Gray16(2, 3, {1, 2, 3, 4, 5, 6}), 0, 1, 1)));
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageRemapValue(tqacc::CImage2D(), 0, 1, 1)));
  EXPECT_EQ("ImageRemapValue 2x3-GRAY16 \nImageRemapValue 0x0-UNDEF \n", console.outText);
}

TEST(ImageSetValue, ReplacesTheClosedRange) {
  const tqacc::CImage2D in = Real32(3, 2, {0.5f, 1, 1.5f, 2, 2.5f, kNaN});
  CConsoleCapture console;
  ExpectPixels({0.5f, 9, 9, 9, 2.5f, kNaN}, Real32Pixels(ValueOf(ImageSetValue(in, 1, 2, 9))), "1..2");
  EXPECT_EQ("ImageSetValue (3x2 THRESHOLD 1.000000,2.000000 <- 9.000000)\n", console.outText);
  ExpectPixels({0.5f, 1, 1.5f, 2, 2.5f, kNaN}, Real32Pixels(ValueOf(ImageSetValue(in, 3, 1, 9))), "lo > hi");
  ExpectPixels({0.5f, 1, 1.5f, 2, 2.5f, kNaN}, Real32Pixels(ValueOf(ImageSetValue(in, kNaN, 2, 9))), "NaN bound");
  ExpectPixels({-1, -1, -1, -1, -1, kNaN}, Real32Pixels(ValueOf(ImageSetValue(in, -kInf, kInf, -1))), "all");
}

TEST(ImageThreshold, BinarisesAgainstTheThreshold) {
  const tqacc::CImage2D in = Real32(2, 2, {0, 1, 1.0001f, kNaN});
  CConsoleCapture console;
  ExpectPixels({0, 0, 1, 1}, Real32Pixels(ValueOf(ImageThreshold(in, 1))), "t = 1");
  EXPECT_EQ("ImageThreshold (2x2 THRESHOLD 1.000000)\n", console.outText);
  ExpectPixels({1, 1, 1, 1}, Real32Pixels(ValueOf(ImageThreshold(in, kNaN))), "NaN threshold");
}

TEST(ImageSetValueAndThreshold, RefuseNilAndOtherTypesBeforeCreatingAnything) {
  CConsoleCapture console;
  const tqacc::CImage2D gray = improctest::Gray16(2, 2, {1, 2, 3, 4});
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageSetValue(gray, 0, 1, 2)));
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageSetValue(tqacc::CImage2D(), 0, 1, 2)));
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageThreshold(gray, 1)));
  EXPECT_EQ("Input must be REAL32", ErrorOf(ImageThreshold(tqacc::CImage2D(), 1)));
  EXPECT_TRUE(tqtest::Reports().empty());
  EXPECT_EQ(
      "ImageSetValue (2x2 THRESHOLD 0.000000,1.000000 <- 2.000000)\n"
      "ImageSetValue (0x0 THRESHOLD 0.000000,1.000000 <- 2.000000)\n"
      "ImageThreshold (2x2 THRESHOLD 1.000000)\nImageThreshold (0x0 THRESHOLD 1.000000)\n",
      console.outText);
}

TEST(ImageRemap, SubImageInputUsesItsOwnView) {
  const tqacc::CImage2D big = Real32(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  const tqacc::CImage2D window = ValueOf(big.subImage(1, 1, 2, 2));
  CConsoleCapture console;
  ExpectPixels({0, 0, 1, 1}, Real32Pixels(ValueOf(ImageThreshold(window, 7))), "window");
  ExpectPixels({10, 12, 18, 20}, Real32Pixels(ValueOf(ImageRemapValue(window, 0, 1, 2))), "window remap");
}

}  // namespace
