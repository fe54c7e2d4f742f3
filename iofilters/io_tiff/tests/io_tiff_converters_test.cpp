// The pixel-type decision of a directory and the two tile converters.
#include <string>
#include <vector>

#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;
using namespace tqiotiffex;

using TiffConverters = TiffPlugin;

TEST_F(TiffConverters, PixelTypeOfSamples) {
  const struct {
    uint32_t spp, bps, format, rgb;
    tqacc::PixelType type;
  } rows[] = {
      {1, 8, 1, 0, tqacc::GRAY8},    {1, 16, 1, 0, tqacc::GRAY16},  {1, 16, 2, 0, tqacc::GRAY16},
      {3, 8, 1, 1, tqacc::RGB24},    {3, 8, 1, 0, tqacc::RGB24},    {4, 8, 1, 1, tqacc::RGBA},
      {2, 16, 2, 0, tqacc::CPXI16},  {1, 32, 3, 0, tqacc::REAL32},  {1, 32, 1, 0, tqacc::LYNF32},
      {2, 32, 3, 0, tqacc::CPXF32},  {1, 64, 3, 0, tqacc::REAL64},  {1, 64, 1, 0, tqacc::UNDEF},
      {3, 32, 3, 0, tqacc::RGBF32},  {2, 64, 3, 0, tqacc::CPXF64},  {2, 8, 1, 0, tqacc::LYNU08},
      {4, 8, 1, 0, tqacc::LYNU08},   {5, 16, 1, 0, tqacc::LYNU16},  {7, 32, 3, 0, tqacc::LYNF32},
      {3, 64, 3, 0, tqacc::UNDEF},   {1, 4, 1, 0, tqacc::UNDEF},    {1, 12, 1, 0, tqacc::UNDEF},
      {3, 16, 1, 1, tqacc::LYNU16},  {1, 24, 1, 0, tqacc::UNDEF},   {0, 8, 1, 0, tqacc::UNDEF},
  };
  for (const auto& r : rows) {
    STiffInfo si{};
    si.uSamplesPerPixel = r.spp;
    si.uBitsPerSample = r.bps;
    si.uSampleFormat = r.format;
    si.bIsRGB = r.rgb;
    CConsoleCapture console;
    EXPECT_EQ(r.type, TqTIFF_DetectPixelType(nullptr, si)) << r.spp << "x" << r.bps << " format " << r.format;
    EXPECT_EQ(tqacc::UNDEF == r.type, std::string::npos != console.outText.find("CANNOT DETERMINE PIXEL TYPE"));
  }
}

TEST_F(TiffConverters, MaskBitsBecomeWholeRows) {
  const struct {
    std::vector<uint8_t> bits;
    uint32_t width, height;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {{0x80}, 8, 1, {255, 0, 0, 0, 0, 0, 0, 0}},
      // Width 10: each row starts on a new byte, the trailing six bits are no pixels.
      {{0xFF, 0xC0, 0x01, 0x7F}, 10, 2, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255}},
      {{0xA0}, 3, 1, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    const tqacc::CImage2D image = ValueOf(BufferMask1bit_ToGRAY8(c.bits.data(), c.bits.size(), c.width, c.height));
    ASSERT_EQ(tqacc::GRAY8, image.info().type);
    EXPECT_EQ(std::string(c.pixels.begin(), c.pixels.end()), Bytes(image));
  }
  const uint8_t shortRow[1] = {0xFF};
  EXPECT_REPORT_COND((void)BufferMask1bit_ToGRAY8(shortRow, 1, 10, 1), "Size mismatch",
                     "szInBytes < (((width + 7) / 8) * height)");
}

TEST_F(TiffConverters, YCbCrGroupsFillTwoByTwoBlocks) {
  const std::vector<uint8_t> grey = {0x00, 0x81, 0x00, 0x81, 128, 128};
  const tqacc::CImage2D image = ValueOf(BufferYCbCr12bit_ToRGB24(grey.data(), grey.size(), 2, 2));
  EXPECT_EQ(std::string(12, char(128)), Bytes(image));
  // Two groups on a 4 x 2 image: one row pair, two blocks side by side.
  std::vector<uint8_t> two = grey;
  two.insert(two.end(), {0x00, 0x00, 0x00, 0x00, 128, 128});
  const std::string wide = Bytes(ValueOf(BufferYCbCr12bit_ToRGB24(two.data(), two.size(), 4, 2)));
  EXPECT_EQ(std::string(6, char(128)) + std::string(6, '\0') + std::string(6, char(128)) + std::string(6, '\0'), wide);
  // Fewer than six bytes convert nothing.
  EXPECT_EQ(std::string(12, '\0'), Bytes(ValueOf(BufferYCbCr12bit_ToRGB24(grey.data(), 3, 2, 2))));
  const struct {
    uint64_t size;
    uint32_t width, height;
    const char* error;
  } refusals[] = {{5, 2, 2, "Buffer size is not a multple of 3"}, {12, 2, 2, "x, y out of range"},
                  {6, 1, 2, "x, y out of range"}};
  std::vector<uint8_t> many(12, 0);
  for (const auto& r : refusals)
    EXPECT_EQ(r.error, ErrorOf(BufferYCbCr12bit_ToRGB24(many.data(), r.size, r.width, r.height))) << r.size;
}

}  // namespace
