#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

TEST(ImageFrom, ConstantImage) {
  CConsoleCapture console;
  const tqacc::CImage2D image = ImageFrom(3, 2, 1.5f);
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(3u, image.widthInPixel());
  EXPECT_EQ(2u, image.heightInPixel());
  EXPECT_EQ(tqacc::REAL32, image.info().type);
  EXPECT_EQ(std::vector<float>(6, 1.5f), Real32Pixels(image));
  EXPECT_EQ("", console.outText + console.errText);
}

TEST(ImageFrom, SizesThatCannotBeDescribedGiveNil) {
  const uint64_t big = (uint64_t(1) << 32) + 3;
  struct Case {
    uint64_t w, h;
    const char* message;
  } cases[] = {{big, 2, "Invalid width"},  {0, 2, "Invalid width"},    {2, 0, "Invalid height"},
               {2, big, "Invalid height"}, {uint64_t(1) << 32, 1, "Invalid width"}};
  for (const auto& c : cases) {
    CConsoleCapture console;
    EXPECT_TRUE(ImageFrom(c.w, c.h, 1.0f).isNIL()) << c.w << "x" << c.h;
    EXPECT_TRUE(tqtest::RegexMatch(console.errText, std::string("E=L=\\d+,M=improc_image_copy,F=ImageFrom,E=") +
                                                        c.message + "\n"))
        << console.errText;
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageCopy, NilGivesNil) {
  CConsoleCapture console;
  EXPECT_TRUE(ImageCopy(tqacc::CImage2D()).isNIL());
  EXPECT_TRUE(tqtest::RegexMatch(console.errText, "E=L=\\d+,M=improc_image_copy,F=ImageCopy,E=Input is NIL\n"))
      << console.errText;
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageCopy, CopyOfASubImageIsIndependent) {
  std::vector<float> values(100);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  tqacc::CImage2D source = Real32(10, 10, values);
  const tqacc::CImage2D window = ValueOf(source.subImage(2, 2, 4, 3));
  tqacc::CImage2D copy = ImageCopy(window);
  ASSERT_FALSE(copy.isNIL());
  EXPECT_FALSE(copy.isSubImage());
  EXPECT_EQ(4u, copy.widthInPixel());
  EXPECT_EQ(3u, copy.heightInPixel());
  const std::vector<float> expected{22, 23, 24, 25, 32, 33, 34, 35, 42, 43, 44, 45};
  EXPECT_EQ(expected, Real32Pixels(copy));

  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> toCopy(copy);
  ValueOf(toCopy.scanlineAt(0, 0))[0].f4Px = -1;
  EXPECT_EQ(22.0f, Real32Pixels(source)[22]);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> toSource(source);
  ValueOf(toSource.scanlineAt(0, 2))[3].f4Px = -2;
  EXPECT_EQ(23.0f, Real32Pixels(copy)[1]);

  // Other pixel types are copied as they are.
  const tqacc::CImage2D gray = improctest::Gray16(2, 1, {7, 65535});
  const tqacc::CImage2D grayCopy = ImageCopy(gray);
  EXPECT_EQ(tqacc::GRAY16, grayCopy.info().type);
  EXPECT_EQ((std::vector<uint16_t>{7, 65535}), improctest::Gray16Pixels(grayCopy));
}

// f(x, y) over a w x h REAL32 image.
template <typename F>
tqacc::CImage2D Field(uint32_t w, uint32_t h, F&& f) {
  std::vector<float> values;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) values.push_back(f(x, y));
  return Real32(w, h, values);
}

TEST(ImageDerivative, ConstantAndRamps) {
  CConsoleCapture console;
  const tqacc::CImage2D flat = Field(6, 6, [](uint32_t, uint32_t) { return 3.0f; });
  const std::vector<float> out = Real32Pixels(ValueOf(ImageDerivative(flat)));
  EXPECT_EQ("ImageDerivative 6x6-REAL32 \n", console.outText);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ((x < 2 && y < 2) ? 0.0f : 3.0f, out[y * 6 + x]) << x << "," << y;
  }
  for (int axis = 0; axis < 2; ++axis) {
    const tqacc::CImage2D ramp = Field(6, 6, [axis](uint32_t x, uint32_t y) { return float(axis ? y : x); });
    const std::vector<float> grad = Real32Pixels(ValueOf(ImageDerivative(ramp)));
    const std::vector<float> in = Real32Pixels(ramp);
    for (uint32_t y = 0; y < 6; ++y) {
      for (uint32_t x = 0; x < 6; ++x) {
        EXPECT_EQ((x < 2 && y < 2) ? 1.0f : in[y * 6 + x], grad[y * 6 + x]) << axis << " " << x << "," << y;
      }
    }
  }
}

TEST(ImageDerivative, SmallInputsAreCopied) {
  CConsoleCapture console;
  for (auto size : {std::pair<uint32_t, uint32_t>{4, 4}, {3, 7}, {7, 3}, {2, 2}, {1, 9}, {9, 1}}) {
    const tqacc::CImage2D in = Field(size.first, size.second, [](uint32_t x, uint32_t y) { return float(x * x + 7 * y); });
    const tqacc::CImage2D out = ValueOf(ImageDerivative(in));
    EXPECT_EQ(Real32Pixels(in), Real32Pixels(out)) << size.first << "x" << size.second;
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageDerivative, Refusals) {
  CConsoleCapture console;
  EXPECT_EQ("Input not REAL32", ErrorOf(ImageDerivative(improctest::Gray16(4, 4, std::vector<uint16_t>(16, 1)))));
  EXPECT_EQ("Input is NIL", ErrorOf(ImageDerivative(tqacc::CImage2D())));
  EXPECT_EQ("ImageDerivative 4x4-GRAY16 \nImageDerivative 0x0-UNDEF \n", console.outText);
}

TEST(ImageDerivative, MatchesScipySobel) {
  const uint32_t w = 40, h = 30;
  std::mt19937 gen(31);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  std::vector<float> pixels(size_t(w) * h);
  for (auto& p : pixels) p = value(gen);
  CConsoleCapture console;
  const std::vector<float> ours = Real32Pixels(ValueOf(ImageDerivative(Real32(w, h, pixels))));
  const std::string dir = tqtest::TempDir();
  improctest::WriteRaw(dir + "/in.f32", pixels);
  IMPROC_SCIPY(
      "d = sys.argv[1]\n"
      "img = np.fromfile(d + '/in.f32', dtype=np.float32).reshape(30, 40).astype(np.float64)\n"
      "g = np.hypot(scipy.ndimage.sobel(img, axis=0), scipy.ndimage.sobel(img, axis=1)) / 8\n"
      "g.astype(np.float64).tofile(d + '/expected.f64')\n");
  const auto expected = improctest::ReadRaw<double>(dir + "/expected.f64");
  ASSERT_EQ(size_t(w) * h, expected.size());
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = size_t(j) * w + x;
      if (x + 4 < w && j + 4 < h) {
        ASSERT_NEAR(expected[(j + 1) * w + x + 1], ours[i], 1e-5) << x << "," << j;
      } else {
        ASSERT_EQ(pixels[i], ours[i]) << x << "," << j;
      }
    }
  }
}

}  // namespace
