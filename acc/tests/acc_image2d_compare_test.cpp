// Image comparison within a tolerance: the pixel quantities compared per type, NaN and
// infinity rules, the verbose lines and the summary error, the refusals, layered images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d_bytes.h"
#include "acc_image2d_painter_easy.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::Bytes;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::Uniform;
using tqacctest::WriteAll;

// Two w x 1 images of type holding the pixels pa and pb.
template <typename P>
std::string Compare(tqacc::PixelType type, const std::vector<P>& pa, const std::vector<P>& pb, float tolerance,
                    bool verbose = false) {
  CImage2D a = InRAM(uint32_t(pa.size()), 1, type), b = InRAM(uint32_t(pb.size()), 1, type);
  Bytes ba(pa.size() * sizeof(P)), bb(pb.size() * sizeof(P));
  std::memcpy(ba.data(), pa.data(), ba.size());
  std::memcpy(bb.data(), pb.data(), bb.size());
  WriteAll(a, ba);
  WriteAll(b, bb);
  tqcore::CExpected<bool> result = CImage2DUtility::ImgCompare(a, b, tolerance, verbose);
  if (!result.isError()) {
    EXPECT_TRUE(result.get());
  }
  return ErrorOf(std::move(result));
}

const std::string kSame;

TEST(Image2DCompare, ComplexDifferenceWithVerboseLine) {
  tqacctest::CConsoleCapture console;
  const std::vector<tqacc::SPixelComplexF32> a{{{1, 2}}}, b{{{1, 3}}};
  EXPECT_EQ("[imgCompare]: different pixels are 1, realErr(abs avg) [0.000000], cpxErr(abs avg) [1.000000]",
            Compare(tqacc::CPXF32, a, b, 0.5f, true));
  EXPECT_EQ("[imgCompare]: diff pixel at row=0 col=0 realErr=0.000000 cpxErr=1.000000 PixelA[1.000000,2.000000] "
            "PixelB[1.000000,3.000000]\n",
            console.errText);
  console.errText.clear();
  EXPECT_EQ(kSame, Compare(tqacc::CPXF32, a, b, 1.0f, true));
  EXPECT_EQ("", console.errText);
}

TEST(Image2DCompare, TolerancesNaNsAndInfinities) {
  using G8 = tqacc::SPixelGray8;
  EXPECT_EQ(kSame, Compare<G8>(tqacc::GRAY8, {{10}}, {{12}}, 2.0f));
  EXPECT_EQ("[imgCompare]: different pixels are 1, realErr(abs avg) [2.000000], cpxErr(abs avg) [0.000000]",
            Compare<G8>(tqacc::GRAY8, {{10}}, {{12}}, 1.5f));
  EXPECT_EQ(kSame, Compare<tqacc::SPixelF32>(tqacc::REAL32, {{1.0f}}, {{1.05f}}, 0.1f));
  EXPECT_EQ("[imgCompare]: different pixels are 1, realErr(abs avg) [0.500000], cpxErr(abs avg) [0.000000]",
            Compare<tqacc::SPixelF32>(tqacc::REAL32, {{1.0f}}, {{1.5f}}, 0.4f));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(kSame, Compare<tqacc::SPixelF64>(tqacc::REAL64, {{nan}}, {{nan}}, 0.0f));
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{nan, 3.0}, {3.0, nan}, {inf, inf}}) {
    const std::string e = Compare<tqacc::SPixelF64>(tqacc::REAL64, {{x}}, {{y}}, 1e30f);
    EXPECT_EQ(0u, e.find("[imgCompare]: different pixels are 1, realErr(abs avg) [")) << e;
  }
  // A negative tolerance makes every pixel differ.
  EXPECT_NE(kSame, Compare<G8>(tqacc::GRAY8, {{10}}, {{10}}, -1.0f));
}

TEST(Image2DCompare, ColourPixelsCompareTheirIntensity) {
  using RGBA = tqacc::SPixelRGBA;
  EXPECT_EQ(kSame, Compare<RGBA>(tqacc::RGBA, {{{{10, 20, 30, 0}}}}, {{{{10, 20, 30, 255}}}}, 0.0f));
  using RGB = tqacc::SPixelRGB24;
  EXPECT_EQ(kSame, Compare<RGB>(tqacc::RGB24, {{0, 0, 255}}, {{0, 0, 0}}, 0.1f));
  EXPECT_EQ(kSame, Compare<RGB>(tqacc::RGB24, {{255, 0, 0}}, {{0, 75, 0}}, 0.01f));
  EXPECT_NE(kSame, Compare<RGB>(tqacc::RGB24, {{0, 0, 255}}, {{0, 0, 0}}, 0.07f));
}

TEST(Image2DCompare, EveryDifferenceIsCountedInRowMajorOrder) {
  tqacctest::CConsoleCapture console;
  CImage2D a = InRAM(3, 2, tqacc::GRAY16), b = InRAM(3, 2, tqacc::GRAY16);
  WriteAll(a, Uniform(tqacc::SPixelGray16{100}, 6));
  std::vector<uint16_t> values{100, 104, 100, 90, 100, 101};
  Bytes bb(12);
  std::memcpy(bb.data(), values.data(), 12);
  WriteAll(b, bb);
  EXPECT_EQ("[imgCompare]: different pixels are 3, realErr(abs avg) [5.000000], cpxErr(abs avg) [0.000000]",
            ErrorOf(CImage2DUtility::ImgCompare(a, b, 0.5f, true)));
  EXPECT_EQ(0u, console.errText.find("[imgCompare]: diff pixel at row=0 col=1 "));
  EXPECT_NE(std::string::npos, console.errText.find("\n[imgCompare]: diff pixel at row=1 col=0 "));
  EXPECT_NE(std::string::npos, console.errText.find("\n[imgCompare]: diff pixel at row=1 col=2 "));
  console.errText.clear();
  EXPECT_NE("", ErrorOf(CImage2DUtility::ImgCompare(a, b, 0.5f, false)));
  EXPECT_EQ("", console.errText);
}

TEST(Image2DCompare, Refusals) {
  CImage2D nil, g8 = InRAM(2, 2, tqacc::GRAY8), g16 = InRAM(2, 2, tqacc::GRAY16);
  CImage2D wide = InRAM(3, 2, tqacc::GRAY8), tall = InRAM(2, 3, tqacc::GRAY8);
  CImage2D rgbf = InRAM(2, 2, tqacc::RGBF32);
  EXPECT_EQ("Error, input image A is NIL.", ErrorOf(CImage2DUtility::ImgCompare(nil, g8, 0, false)));
  EXPECT_EQ("Error, input image B is NIL.", ErrorOf(CImage2DUtility::ImgCompare(g8, nil, 0, false)));
  EXPECT_EQ("Error, different pixel type.", ErrorOf(CImage2DUtility::ImgCompare(g8, g16, 0, false)));
  EXPECT_EQ("Error, different widthInPixel.", ErrorOf(CImage2DUtility::ImgCompare(g8, wide, 0, false)));
  EXPECT_EQ("Error, different heightInPixel.", ErrorOf(CImage2DUtility::ImgCompare(g8, tall, 0, false)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(CImage2DUtility::ImgCompare(rgbf, rgbf, 0, false)));
  // The template itself refuses images of different sizes instead of reading past one.
  EXPECT_EQ("Images with different sizes", ErrorOf(tqacc::compareImg<tqacc::SPixelGray8>(g8, wide, 0, false)));
}

CImage2D Layered(uint32_t layers, const std::vector<uint16_t>& samples) {
  CImage2D image = tqacctest::ValueOf(
      tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(2, 1, layers, tqacc::LYNU16), tqcore::CCoreTrace::Empty(), 0));
  Bytes bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  WriteAll(image, bytes);
  return image;
}

TEST(Image2DCompare, LayeredImagesLayerByLayer) {
  // Samples interleaved per pixel: pixel 0 layers 0..2, then pixel 1.
  CImage2D a = Layered(3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ("Error, different number of layers.",
            ErrorOf(CImage2DUtility::ImgCompare(a, Layered(4, {1, 2, 3, 0, 4, 5, 6, 0}), 0, false)));
  EXPECT_EQ(kSame, ErrorOf(CImage2DUtility::ImgCompare(a, Layered(3, {1, 2, 3, 4, 5, 6}), 0, false)));
  // Layer 2 differs by 4 at pixel 1; layer 1 by 1 at pixel 0 would be within the tolerance.
  EXPECT_EQ("[imgCompare]: different pixels are 1, realErr(abs avg) [4.000000], cpxErr(abs avg) [0.000000]",
            ErrorOf(CImage2DUtility::ImgCompare(a, Layered(3, {1, 3, 3, 4, 5, 10}), 1.5f, false)));
}

}  // namespace
