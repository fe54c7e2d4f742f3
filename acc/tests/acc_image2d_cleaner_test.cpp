#include <string>
#include <vector>

#include "acc_image2d_cleaner.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"

namespace {

using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

std::vector<float> Real32Pixels(const tqacc::CImage2D& image) {
  std::vector<float> out;
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const tqacc::SPixelF32* row = ValueOf(reader.scanlineAt(0, y));
    for (uint64_t x = 0; x < image.widthInPixel(); ++x) out.push_back(row[x].f4Px);
  }
  return out;
}

TEST(Image2DCleaner, FillsTheViewOnly) {
  tqacc::CImage2D image = InRAM(4, 3, tqacc::REAL32);
  const tqacc::CImage2DCleaner<tqacc::SPixelF32, float> clean;
  EXPECT_TRUE(ValueOf(clean(image, -0.5f)));
  EXPECT_EQ(std::vector<float>(12, -0.5f), Real32Pixels(image));

  tqacc::CImage2D window = ValueOf(image.subImage(1, 1, 2, 2));
  EXPECT_TRUE(ValueOf(clean(window, 7.0f)));
  const std::vector<float> expected{-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 7, 7, -0.5f, -0.5f, 7, 7, -0.5f};
  EXPECT_EQ(expected, Real32Pixels(image));
}

TEST(Image2DCleaner, OtherPixelTypesAndReadOnlyImages) {
  const tqacc::CImage2DCleaner<tqacc::SPixelF32, float> clean;
  tqacc::CImage2D gray = InRAM(2, 2, tqacc::GRAY16);
  tqacc::CImage2D nil;
  EXPECT_EQ("Pixel type mismatch", ErrorOf(clean(gray, 1.0f)));
  EXPECT_EQ("Pixel type mismatch", ErrorOf(clean(nil, 1.0f)));
  EXPECT_TRUE(tqtest::Reports().empty());

  tqacc::CImage2D image = InRAM(2, 2, tqacc::REAL32);
  image.setReadOnly(true);
  EXPECT_REPORT_COND((void)clean(image, 1.0f), "Cannot write to read-only image", "image.isReadOnly()");

  // The error names the utilities' module and the cleaner instance.
  auto exp = clean(gray, 1.0f);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("acc_image2d_utility", exp.error().module());
  EXPECT_STREQ("tqacc::CImage2DCleaner<tqacc::SPixelF32,float>::operator()", exp.error().function());
}

}  // namespace
