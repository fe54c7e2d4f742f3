#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

TEST(ImageUpscale, DoublesATwoByTwoImage) {
  const tqacc::CImage2D in = Gray16(2, 2, {10, 20, 30, 40});
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageUpscale(in, 2.0f));
  EXPECT_EQ("ImageUpscale (2x2-GRAY16 SCALING 2.000000)\n", console.outText);
  ASSERT_EQ(4u, out.widthInPixel());
  ASSERT_EQ(4u, out.heightInPixel());
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  // Columns and lines beyond the last sample hold the edge (the position held inside).
  const std::vector<float> expected{10, 15, 20, 20,  //
                                    20, 25, 30, 30,  //
                                    30, 35, 40, 40,  //
                                    30, 35, 40, 40};
  EXPECT_EQ(expected, Real32Pixels(out));
}

TEST(ImageUpscale, OneAndAHalf) {
  const tqacc::CImage2D in = Gray16(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageUpscale(in, 1.5f));
  ASSERT_EQ(5u, out.widthInPixel());
  const std::vector<float> pixels = Real32Pixels(out);
  EXPECT_EQ(1.0f, pixels[0]);
  EXPECT_FLOAT_EQ(1.6666666f, pixels[1]);
  EXPECT_FLOAT_EQ(2.3333333f, pixels[2]);
  EXPECT_EQ(3.0f, pixels[4]);   // x1 = floor(4 / 1.5) = 2, the last column
  EXPECT_EQ(9.0f, pixels[24]);  // bottom-right corner
}

TEST(ImageUpscale, ScaleOneReturnsTheInputItself) {
  tqacc::CImage2D in = Gray16(2, 2, {1, 2, 3, 4});
  CConsoleCapture console;
  tqacc::CImage2D same = ValueOf(ImageUpscale(in, 1.0f));
  EXPECT_EQ(tqacc::GRAY16, same.info().type);
  tqacc::CImage2DPixelWriter<tqacc::SPixelGray16> writer(in);
  ValueOf(writer.scanlineAt(0, 0))[0].u2Px = 77;
  EXPECT_EQ(77, improctest::Gray16Pixels(same)[0]);
}

TEST(ImageUpscale, RefusalsInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    tqacc::CImage2D in;
    float s;
    const char* error;
  } cases[] = {
      {improctest::NewImage(4, 3, tqacc::REAL32), 2, "Only square image"},
      {improctest::NewImage(4, 3, tqacc::GRAY16), 0.5f, "Only square image"},
      {improctest::NewImage(3, 3, tqacc::REAL32), 2, "Only GRAY16 input supported"},
      {tqacc::CImage2D(), 2, "Only GRAY16 input supported"},
      {Gray16(2, 2, {1, 2, 3, 4}), 0.5f, "Invalid scaling (must be >= 1)"},
      {Gray16(2, 2, {1, 2, 3, 4}), nan, "Invalid scaling (must be >= 1)"},
      {Gray16(2, 2, {1, 2, 3, 4}), inf, "Invalid scaling (must be >= 1)"},
      {Gray16(2, 2, {1, 2, 3, 4}), 3e9f, "Output size out of range"},
  };
  CConsoleCapture console;
  for (const auto& c : cases) EXPECT_EQ(c.error, ErrorOf(ImageUpscale(c.in, c.s))) << c.s;
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageUpscaleOut, WritesIntoTheCallersImage) {
  const tqacc::CImage2D in = Gray16(2, 2, {10, 20, 30, 40});
  tqacc::CImage2D out = improctest::NewImage(4, 4, tqacc::REAL32);
  CConsoleCapture console;
  EXPECT_TRUE(ValueOf(ImageUpscaleOut(in, out, 2.0f)));
  EXPECT_EQ("ImageUpscaleOut (2x2-GRAY16 SCALING 2.000000)\nExpected output width 4 (out width is 4)\n",
            console.outText);
  EXPECT_EQ(Real32Pixels(ValueOf(ImageUpscale(in, 2.0f))), Real32Pixels(out));
}

TEST(ImageUpscaleOut, RefusalsInOrder) {
  const tqacc::CImage2D in = Gray16(2, 2, {10, 20, 30, 40});
  tqacc::CImage2D readOnly = improctest::NewImage(4, 4, tqacc::REAL32);
  readOnly.setReadOnly(true);
  struct Case {
    tqacc::CImage2D in, out;
    float s;
    const char* error;
  } cases[] = {
      {improctest::NewImage(2, 3, tqacc::GRAY16), improctest::NewImage(4, 4, tqacc::REAL32), 2, "Only square image"},
      {improctest::NewImage(2, 2, tqacc::REAL32), improctest::NewImage(4, 4, tqacc::REAL32), 2, "Only GRAY16 input supported"},
      {in, improctest::NewImage(4, 4, tqacc::GRAY16), 2, "Only REAL32 output supported"},
      {in, tqacc::CImage2D(), 2, "Only REAL32 output supported"},
      {in, improctest::NewImage(4, 4, tqacc::REAL32), 0.5f, "Invalid scaling (must be > 1)"},
      {in, improctest::NewImage(4, 4, tqacc::REAL32), std::numeric_limits<float>::quiet_NaN(), "Invalid scaling (must be > 1)"},
      {in, improctest::NewImage(4, 4, tqacc::REAL32), 1, "1 not allowed"},
      {in, improctest::NewImage(5, 4, tqacc::REAL32), 2, "Invalid output width"},
      {in, improctest::NewImage(4, 5, tqacc::REAL32), 2, "Invalid output height"},
      {in, readOnly, 2, "Output is read-only"},
  };
  CConsoleCapture console;
  for (auto& c : cases) EXPECT_EQ(c.error, ErrorOf(ImageUpscaleOut(c.in, c.out, c.s))) << c.error;
  EXPECT_TRUE(tqtest::Reports().empty());
  EXPECT_NE(std::string::npos, console.outText.find("Expected output width 4 (out width is 5)\n"));
}

TEST(ImageUpscale, MatchesScipyWithNearestEdges) {
  const uint32_t n = 37;
  const float s = 1.7f;
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> value(0, 65535);
  std::vector<uint16_t> pixels(n * n);
  for (auto& p : pixels) p = static_cast<uint16_t>(value(gen));
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageUpscale(Gray16(n, n, pixels), s));
  ASSERT_EQ(63u, out.widthInPixel());
  const std::vector<float> ours = Real32Pixels(out);
  const std::string dir = tqtest::TempDir();
  improctest::WriteRaw(dir + "/in.u16", pixels);
  IMPROC_SCIPY(
      "d = sys.argv[1]\n"
      "img = np.fromfile(d + '/in.u16', dtype=np.uint16).reshape(37, 37).astype(np.float64)\n"
      "s = np.float32(1.7)\n"
      "y, x = np.mgrid[0:63, 0:63]\n"
      "v = scipy.ndimage.map_coordinates(img, [y / float(s), x / float(s)], order=1, mode='nearest')\n"
      "v.astype(np.float64).tofile(d + '/expected.f64')\n");
  const auto expected = improctest::ReadRaw<double>(dir + "/expected.f64");
  improctest::ExpectClose(expected, ours, [](double) { return 0.2; },
                          [](size_t i) { return std::to_string(i % 63) + "," + std::to_string(i / 63); });
}

}  // namespace
