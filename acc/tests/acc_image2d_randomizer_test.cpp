#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_randomizer.h"
#include "acc_image2d_support.h"

namespace {

using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Maker = tqacc::CImage2DNoiseMaker<tqacc::SPixelF32, double>;

std::vector<float> Real32Pixels(const tqacc::CImage2D& image) {
  std::vector<float> out;
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const tqacc::SPixelF32* row = ValueOf(reader.scanlineAt(0, y));
    for (uint64_t x = 0; x < image.widthInPixel(); ++x) out.push_back(row[x].f4Px);
  }
  return out;
}

TEST(Image2DNoiseMaker, ReplacesOrAddsTheDrawnValues) {
  tqacc::CImage2D image = InRAM(5, 3, tqacc::REAL32);
  const Maker maker;
  // With no spread every draw is the mean itself.
  EXPECT_TRUE(ValueOf(maker.normal(image, 5.0, 0.0, true)));
  EXPECT_EQ(std::vector<float>(15, 5.0f), Real32Pixels(image));
  EXPECT_TRUE(ValueOf(maker.normal(image, 2.5, 0.0, false)));
  EXPECT_EQ(std::vector<float>(15, 7.5f), Real32Pixels(image));
  tqacc::CImage2D window = ValueOf(image.subImage(1, 1, 2, 2));
  EXPECT_TRUE(ValueOf(maker.normal(window, -1.0, 0.0, true)));
  const std::vector<float> pixels = Real32Pixels(image);
  EXPECT_EQ(7.5f, pixels[0]);
  EXPECT_EQ(-1.0f, pixels[6]);
  EXPECT_EQ(-1.0f, pixels[12]);
  EXPECT_EQ(7.5f, pixels[13]);
}

TEST(Image2DNoiseMaker, OtherPixelTypesAndReadOnlyImages) {
  const Maker maker;
  tqacc::CImage2D gray = InRAM(2, 2, tqacc::GRAY16);
  EXPECT_EQ("Invalid pixel type", ErrorOf(maker.normal(gray, 0.0, 1.0, true)));
  auto again = maker.normal(gray, 0.0, 1.0, true);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("acc_image2d_randomizer", again.error().module());
  tqacc::CImage2D image = InRAM(2, 2, tqacc::REAL32);
  image.setReadOnly(true);
  EXPECT_REPORT_COND((void)maker.normal(image, 0.0, 1.0, true), "Cannot write to read-only image", "image.isReadOnly()");
}

// scipy's Kolmogorov-Smirnov test against the asked normal law; draws are new on every call.
TEST(Image2DNoiseMaker, DrawsFollowTheNormalLaw) {
  tqacc::CImage2D image = InRAM(128, 64, tqacc::REAL32);
  const Maker maker;
  EXPECT_TRUE(ValueOf(maker.normal(image, 10.0, 3.0, true)));
  const std::vector<float> first = Real32Pixels(image);
  EXPECT_TRUE(ValueOf(maker.normal(image, 10.0, 3.0, true)));
  EXPECT_NE(first, Real32Pixels(image));
  const std::string path = tqtest::TempDir() + "/draws.f32";
  tqtest::WriteFile(path, std::string(reinterpret_cast<const char*>(first.data()), first.size() * sizeof(float)));
  const auto py = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import sys, numpy, scipy.stats; a = numpy.fromfile(sys.argv[1], dtype='<f4').astype(float); "
       "print(scipy.stats.kstest(a, 'norm', args=(10.0, 3.0)).pvalue)",
       path});
  ASSERT_EQ(0, py.exitCode) << py.err;
  std::istringstream in(py.out);
  double p = -1;
  in >> p;
  EXPECT_GT(p, 1e-4) << py.out;
}

}  // namespace
