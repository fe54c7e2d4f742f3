// Joining images: numpy's vstack and hstack are the oracle of the pixels; the decision table of
// directions and modes, the refusals and the console lines of unusable entries.
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_merger.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "core_properties.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DMerger;
using namespace tqacctest;

// A w x h image whose bytes are seed, seed + 1, ... (mod 251), row by row.
CImage2D Filled(uint32_t w, uint32_t h, tqacc::PixelType type, unsigned seed) {
  CImage2D image = InRAM(w, h, type);
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = uint64_t(w) * image.depthInBytes();
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* row = ValueOf(writer.scanlineAt(0, y));
    for (uint64_t i = 0; i < rowBytes; ++i) row[i] = static_cast<unsigned char>((seed + y * rowBytes + i) % 251);
  }
  return image;
}

std::string Bytes(const CImage2D& image) {
  std::string out;
  tqacc::CImage2DReader reader(image);
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    out.append(reinterpret_cast<const char*>(ValueOf(reader.scanlineAt(0, y))), rowBytes);
  return out;
}

tqcore::CExpected<CImage2D> Merge(const std::vector<CImage2D>& images, uint32_t mode) {
  return CImage2DMerger()(images, CImage2DMerger::Mode(mode), tqcore::CProperties());
}

// The numpy stack (vstack or hstack) of the REAL32 images, as bytes.
std::string NumpyStack(const std::string& function, const std::vector<CImage2D>& images) {
  std::string program = "import numpy as np,sys\nparts=[]\n";
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string file = tqtest::TempDir() + "/part" + std::to_string(i) + ".f32";
    tqtest::WriteFile(file, Bytes(images[i]));
    program += "parts.append(np.fromfile('" + file + "',dtype='<f4').reshape(" +
               std::to_string(images[i].heightInPixel()) + "," + std::to_string(images[i].widthInPixel()) + "))\n";
  }
  program += "np." + function + "(parts).tofile('" + tqtest::TempDir() + "/stack.f32')\nprint('ok')\n";
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", program});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return tqtest::ReadFile(tqtest::TempDir() + "/stack.f32");
}

TEST(AccImage2DMerger, JoinsEqualNumpysStacks) {
  if (tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy"}).exitCode != 0) GTEST_SKIP() << "numpy missing";
  const std::vector<CImage2D> column = {Filled(40, 10, tqacc::REAL32, 1), Filled(40, 10, tqacc::REAL32, 2),
                                        Filled(40, 25, tqacc::REAL32, 3)};
  const CImage2D tall = ValueOf(Merge(column, CImage2DMerger::kAUTO));
  EXPECT_EQ(40u, tall.widthInPixel());
  EXPECT_EQ(45u, tall.heightInPixel());
  EXPECT_EQ(tqacc::REAL32, tall.info().type);
  EXPECT_TRUE(NumpyStack("vstack", column) == Bytes(tall));

  const std::vector<CImage2D> row = {Filled(40, 10, tqacc::REAL32, 4), Filled(60, 10, tqacc::REAL32, 5)};
  const CImage2D wide = ValueOf(Merge(row, CImage2DMerger::kAUTO));
  EXPECT_EQ(100u, wide.widthInPixel());
  EXPECT_EQ(10u, wide.heightInPixel());
  EXPECT_TRUE(NumpyStack("hstack", row) == Bytes(wide));
}

TEST(AccImage2DMerger, TheSharedDimensionAndTheModeDecide) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    uint32_t mode;
    std::string error;
    uint32_t w, h;
  };
  const Case cases[] = {
      {{{50, 30}, {50, 30}}, CImage2DMerger::kAUTO, "Mode cannot be AUTO when images are square", 0, 0},
      {{{50, 30}, {50, 30}}, CImage2DMerger::kVERTICAL, "", 50, 60},
      {{{50, 30}, {50, 30}}, CImage2DMerger::kHORIZONTAL, "", 100, 30},
      {{{40, 10}, {60, 10}}, CImage2DMerger::kAUTO, "", 100, 10},
      {{{40, 10}, {60, 10}}, CImage2DMerger::kHORIZONTAL, "", 100, 10},
      {{{40, 10}, {60, 10}}, CImage2DMerger::kVERTICAL, "Cannot merge vertically since images share same H", 0, 0},
      {{{40, 10}, {40, 10}, {40, 25}}, CImage2DMerger::kAUTO, "", 40, 45},
      {{{40, 10}, {40, 25}}, CImage2DMerger::kHORIZONTAL, "Cannot merge horizontally since images share same W", 0, 0},
      {{{40, 10}, {60, 20}}, CImage2DMerger::kAUTO, "Images share neither width nor height", 0, 0},
      {{{40, 10}, {60, 20}}, CImage2DMerger::kVERTICAL, "Images share neither width nor height", 0, 0},
      // Each image is compared with its predecessor: 40x10, 40x20, 60x20 share no dimension as a whole.
      {{{40, 10}, {40, 20}, {60, 20}}, CImage2DMerger::kAUTO, "Images share neither width nor height", 0, 0},
      {{{40, 10}, {40, 10}}, 3, "Invalid mode", 0, 0},
      {{{40, 10}}, 7, "Invalid mode", 0, 0},
      {{}, CImage2DMerger::kAUTO, "Empty vector", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<CImage2D> images;
    for (const auto& [w, h] : c.sizes) images.push_back(Filled(w, h, tqacc::GRAY16, unsigned(images.size()) * 7));
    CConsoleCapture console;
    tqcore::CExpected<CImage2D> result = Merge(images, c.mode);
    const std::string label = std::to_string(c.sizes.size()) + " images, mode " + std::to_string(c.mode);
    if (!c.error.empty()) {
      EXPECT_EQ(c.error, ErrorOf(std::move(result))) << label;
      continue;
    }
    const CImage2D merged = ValueOf(std::move(result));
    EXPECT_EQ(c.w, merged.widthInPixel()) << label;
    EXPECT_EQ(c.h, merged.heightInPixel()) << label;
    // Each image's rows sit at its offset: the joined bytes, read back image by image.
    uint64_t offset = 0;
    const bool vertical = c.w == images[0].widthInPixel() && c.h != images[0].heightInPixel();
    for (const CImage2D& image : images) {
      const CImage2D window = ValueOf(vertical ? merged.subImage(0, offset, image.widthInPixel(), image.heightInPixel())
                                               : merged.subImage(offset, 0, image.widthInPixel(), image.heightInPixel()));
      EXPECT_TRUE(Bytes(image) == Bytes(window)) << label << " at " << offset;
      offset += vertical ? image.heightInPixel() : image.widthInPixel();
    }
  }
}

TEST(AccImage2DMerger, OneImageComesBackAsAHandleOnItsPixels) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    CImage2D only = Filled(4, 3, tqacc::RGBA, 1);
    CImage2D back = ValueOf(Merge({only}, mode));
    tqacc::CImage2DWriter writer(back);
    ValueOf(writer.scanlineAt(2, 1))[0] = 250;
    tqacc::CImage2DReader reader(only);
    EXPECT_EQ(250, ValueOf(reader.scanlineAt(2, 1))[0]);
  }
  EXPECT_TRUE(ValueOf(Merge({CImage2D()}, CImage2DMerger::kAUTO)).isNIL());
}

TEST(AccImage2DMerger, UnusableEntriesAreToldAndRefused) {
  struct Case {
    std::vector<CImage2D> images;
    std::string console;
  };
  const CImage2D a = Filled(40, 10, tqacc::GRAY8, 1);
  const Case cases[] = {
      {{CImage2D(), a, a}, "[IMAGE2DMERGER]: Image at 0 is NIL\n"},
      {{a, CImage2D(), a}, "[IMAGE2DMERGER]: Image at 1 is NIL or bad pixel-type (UNDEF != GRAY8)\n"},
      {{a, Filled(40, 10, tqacc::GRAY16, 1)}, "[IMAGE2DMERGER]: Image at 1 is NIL or bad pixel-type (GRAY16 != GRAY8)\n"},
      {{a, a, Filled(41, 11, tqacc::GRAY8, 1)}, "[IMAGE2DMERGER]: Image at   2 SKIPPED.\n"},
      {{CImage2D(), CImage2D()}, "[IMAGE2DMERGER]: Image at 0 is NIL\n[IMAGE2DMERGER]: Image at 1 is NIL\n"},
  };
  for (const Case& c : cases) {
    CConsoleCapture console;
    EXPECT_EQ("Images share neither width nor height", ErrorOf(Merge(c.images, CImage2DMerger::kAUTO)));
    EXPECT_EQ(c.console, console.errText);
  }
}

TEST(AccImage2DMerger, LayeredImagesKeepTheirDepthAndSampleSize) {
  const auto layered = [](uint32_t w, uint32_t h, uint32_t layers, unsigned seed) {
    CImage2D image = ValueOf(tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(w, h, layers, tqacc::LYNF32),
                                                                 tqcore::CCoreTrace::Empty(), __LINE__));
    tqacc::CImage2DWriter writer(image);
    unsigned char* p = ValueOf(writer.scanlineAt(0, 0));
    for (uint64_t i = 0; i < image.sizeInBytes(); ++i) p[i] = static_cast<unsigned char>((seed + i) % 251);
    return image;
  };
  const CImage2D top = layered(4, 2, 3, 1);
  const CImage2D bottom = layered(4, 3, 3, 2);
  const CImage2D merged = ValueOf(Merge({top, bottom}, CImage2DMerger::kAUTO));
  EXPECT_EQ(4u, merged.widthInPixel());
  EXPECT_EQ(5u, merged.heightInPixel());
  EXPECT_EQ(12u, merged.info().uDepthInBytes);
  EXPECT_EQ(32u, merged.info().uSampleSizeInBits);
  EXPECT_TRUE(Bytes(top) + Bytes(bottom) == Bytes(merged));

  // Rows of another depth would not fit: such an image is refused like one of another type.
  CConsoleCapture console;
  EXPECT_EQ("Images share neither width nor height", ErrorOf(Merge({top, layered(4, 3, 2, 3)}, CImage2DMerger::kAUTO)));
  EXPECT_EQ("[IMAGE2DMERGER]: Image at 1 is NIL or bad pixel-type (LYNF32 != LYNF32)\n", console.errText);
}

TEST(AccImage2DMerger, AResultWiderThanADescriptionCanHoldIsRefused) {
  // Two descriptions of 3e9 x 1 pixels (over tiny images: nothing is read before the refusal).
  std::vector<CImage2D> images = {InRAM(1, 1, tqacc::GRAY8), InRAM(1, 1, tqacc::GRAY8)};
  for (CImage2D& image : images) {
    CImage2D::Info ii = image.info();
    ii.szWidthInPixel = 3000000000u;
    image.forceInfo(ii);
  }
  EXPECT_EQ("Merged image too large", ErrorOf(Merge(images, CImage2DMerger::kHORIZONTAL)));
}

TEST(AccImage2DMerger, WindowsJoinWithTheirOwnSizeAndPixels) {
  const CImage2D big = Filled(10, 8, tqacc::RGB24, 3);
  const CImage2D left = ValueOf(big.subImage(2, 1, 3, 4));
  const CImage2D right = Filled(5, 4, tqacc::RGB24, 9);
  const CImage2D merged = ValueOf(Merge({left, right}, CImage2DMerger::kAUTO));
  EXPECT_EQ(8u, merged.widthInPixel());
  EXPECT_EQ(4u, merged.heightInPixel());
  EXPECT_TRUE(Bytes(left) == Bytes(ValueOf(merged.subImage(0, 0, 3, 4))));
  EXPECT_TRUE(Bytes(right) == Bytes(ValueOf(merged.subImage(3, 0, 5, 4))));
}

}  // namespace
