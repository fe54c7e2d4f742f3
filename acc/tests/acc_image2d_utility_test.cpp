// The image utility: clearing through the painter's fill, raw copies, conversion into a new
// image, the all-zero test, temporary images and cropping by a shape.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "acc_image2d_painter.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_shape.h"
#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_io.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::Bytes;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

template <typename T>
Bytes Repeat(const T& value, size_t n) {
  Bytes out(sizeof(T) * n);
  for (size_t i = 0; i < n; ++i) std::memcpy(&out[i * sizeof(T)], &value, sizeof(T));
  return out;
}

// ClearEx of a 3x2 image with the colour record `colour` (count bytes of it set); the image's bytes.
template <typename C>
Bytes ClearExWith(tqacc::PixelType type, const tqacc::CGenericColor<C>& colour, std::string* error = nullptr,
                  uint64_t count = sizeof(tqacc::CGenericColor<C>)) {
  CImage2D image = InRAM(3, 2, type);
  tqcore::CBuffer buffer = tqcore::CBuffer::AssumeInside(&colour, sizeof(colour), count);
  const std::string e = ErrorOf(CImage2DUtility::ClearEx(image, buffer));
  if (error != nullptr) *error = e;
  else EXPECT_EQ("", e);
  return ReadAll(image);
}

TEST(Image2DUtilityClear, ClearExWritesThePaintersValue) {
  using UC = tqacc::CGenericColor<unsigned char>;
  EXPECT_EQ(Repeat<uint32_t>(0x01020304u, 6), ClearExWith(tqacc::ABGR, UC{1, 2, 3, 4}));
  EXPECT_EQ(Repeat<uint32_t>(0x04030201u, 6), ClearExWith(tqacc::RGBA, UC{1, 2, 3, 4}));
  EXPECT_EQ(Repeat<uint16_t>(0x8000, 6), ClearExWith(tqacc::RGB16, UC{0, 0, 32, 0}));
  EXPECT_EQ(Repeat<uint16_t>(0x7FFF, 6), ClearExWith(tqacc::RGB16, UC{31, 31, 31, 0}));
  EXPECT_EQ(Bytes(6, 20), ClearExWith(tqacc::GRAY8, UC{10, 20, 31, 0}));
  const Bytes cpx = ClearExWith(tqacc::CPXI16, UC{200, 100, 50, 25});
  EXPECT_EQ(Repeat<uint32_t>(300u | (75u << 16), 6), cpx);
  EXPECT_EQ(Repeat<double>(0.100000001490116119384765625, 6),
            ClearExWith(tqacc::REAL64, tqacc::CGenericColor<double>{0.1, 0, 0, 0}));
  EXPECT_EQ(Repeat<float>(10.0f, 6), ClearExWith(tqacc::REAL32, tqacc::CGenericColor<float>{1, 2, 3, 4}));
  const float rgb[3] = {0.5f, 0.25f, 0.25f};
  EXPECT_EQ(Repeat(rgb, 6), ClearExWith(tqacc::RGBF32, tqacc::CGenericColor<float>{0.5f, 0.25f, 0.25f, 9.0f}));
  const float ch4[4] = {1.5f, -2.0f, 0.0f, 7.25f};
  EXPECT_EQ(Repeat(ch4, 6), ClearExWith(tqacc::CH4F32, tqacc::CGenericColor<float>{1.5f, -2.0f, 0.0f, 7.25f}));
}

TEST(Image2DUtilityClear, ClearErrorsAndTheHsiFill) {
  std::string error;
  ClearExWith(tqacc::REAL32, tqacc::CGenericColor<float>{1, 2, 3, 4}, &error, 3);
  EXPECT_EQ("The input buffer is not completely set (count 3, expected 16)", error);
  ClearExWith(tqacc::REAL32, tqacc::CGenericColor<float>{1, 2, 3, 4}, &error, 4);
  EXPECT_EQ("The input buffer is not completely set (count 4, expected 16)", error);
  ClearExWith(tqacc::HSI, tqacc::CGenericColor<unsigned char>{1, 2, 3, 4}, &error);
  EXPECT_EQ("Unsupported pixel type: HSI", error);
  CImage2D nil;
  const uint32_t colour = 0;
  tqcore::CBuffer buffer = tqcore::CBuffer::AssumeInside(&colour, 4, 4);
  EXPECT_EQ("Unsupported pixel type: UNDEF", ErrorOf(CImage2DUtility::ClearEx(nil, buffer)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(CImage2DUtility::Clear(nil, {0, 0, 0, 0})));
  // A three-layer LYNF32 image needs 12 bytes and is left as it is.
  tqacc::CImage2D::Info lyn = tqacctest::InfoOf(2, 2, tqacc::LYNF32);
  lyn.uDepthInBytes = 12;
  lyn.uSampleSizeInBits = 32;
  CImage2D layered = tqacctest::ValueOf(tqacc::CImage2DCreator::CreateInRAM(lyn, tqcore::CCoreTrace::Empty(), __LINE__));
  WriteAll(layered, Bytes(48, 5));
  const float four[4] = {1, 2, 3, 4};
  tqcore::CBuffer eleven = tqcore::CBuffer::AssumeInside(four, 16, 11);
  EXPECT_EQ("The input buffer is not completely set (count 11, expected 12)",
            ErrorOf(CImage2DUtility::ClearEx(layered, eleven)));
  tqcore::CBuffer twelve = tqcore::CBuffer::AssumeInside(four, 16, 12);
  EXPECT_EQ("", ErrorOf(CImage2DUtility::ClearEx(layered, twelve)));
  EXPECT_EQ("", ErrorOf(CImage2DUtility::Clear(layered, {1, 2, 3, 4})));
  EXPECT_EQ(Bytes(48, 5), ReadAll(layered));
  EXPECT_FALSE(CImage2DUtility::IsZero(layered));
  // Clear takes c0, c1, c2 of an HSI image as red, green, blue (red is hue 0).
  CImage2D hsi = InRAM(2, 1, tqacc::HSI);
  EXPECT_EQ("", ErrorOf(CImage2DUtility::Clear(hsi, {255, 0, 0, 0})));
  EXPECT_EQ(Repeat<uint32_t>(0x02AE4000u, 2), ReadAll(hsi));
  CImage2D rgbf = InRAM(2, 1, tqacc::RGBF32);
  EXPECT_EQ("", ErrorOf(CImage2DUtility::Clear(rgbf, {0, 0, 0, 0})));
  EXPECT_EQ(Bytes(24, 0), ReadAll(rgbf));
}

TEST(Image2DUtilityClear, FillOfAnEmptyRectangleIsABug) {
  CImage2D image = InRAM(3, 3, tqacc::GRAY8);
  WriteAll(image, Bytes(9, 0));
  tqacc::CImage2DPixelWriter<tqacc::SPixelGray8> writer(image);
  tqacc::CPainter<tqacc::SPixelGray8, unsigned char, uint64_t> painter(writer);
  EXPECT_REPORT_COND(painter.fillRect(0, 0, 0, 1), "Rectangle with width 0 not allowed", "0 == w");
  // A rectangle past the right edge: the bug carries the writer's error text, nothing is written.
  try {
    painter.fillRect(0, 0, 4, 1);
    ADD_FAILURE() << "no report";
  } catch (const tqtest::CReportException& e) {
    EXPECT_EQ("expPix1.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find("X out of range")) << e.report.message;
  }
  EXPECT_EQ(Bytes(9, 0), ReadAll(image));
  tqacc::CImage2DPixelWriter<tqacc::SPixelGray16> other(image);
  EXPECT_REPORT((tqacc::CPainter<tqacc::SPixelGray16, unsigned char, uint64_t>(other)), "Type mismatch");
}

TEST(Image2DUtilityCopy, PixelCopyKeepsBitsAndTheRestOfTheOutput) {
  CImage2D src = InRAM(80, 60, tqacc::REAL32);
  std::vector<uint32_t> words(80 * 60);
  for (size_t i = 0; i < words.size(); ++i) words[i] = 0x3F800000u + uint32_t(i);
  words[0] = 0x7FC12345u;
  words[1] = 0x7F800000u;
  words[2] = 0xFF800000u;
  Bytes in(words.size() * 4);
  std::memcpy(in.data(), words.data(), in.size());
  WriteAll(src, in);
  CImage2D dst = InRAM(100, 50, tqacc::REAL32);
  WriteAll(dst, Bytes(100 * 50 * 4, 0xCD));
  ASSERT_EQ("", ErrorOf(CImage2DUtility::PixelCopy(dst, src)));
  const Bytes out = ReadAll(dst);
  for (size_t y = 0; y < 50; ++y) {
    EXPECT_EQ(0, std::memcmp(&out[y * 400], &in[y * 320], 320)) << y;
    EXPECT_EQ(Bytes(80, 0xCD), Bytes(out.begin() + y * 400 + 320, out.begin() + y * 400 + 400)) << y;
  }
  // A sub-image source starts at its own origin.
  CImage2D view = tqacctest::ValueOf(src.subImage(3, 2, 77, 58));
  CImage2D copy;
  ASSERT_EQ("", ErrorOf(CImage2DUtility::PixelCopy(copy, view)));
  ASSERT_EQ(77u, copy.widthInPixel());
  const Bytes sub = ReadAll(copy);
  for (size_t y = 0; y < 58; ++y) EXPECT_EQ(0, std::memcmp(&sub[y * 77 * 4], &in[((y + 2) * 80 + 3) * 4], 77 * 4)) << y;
  // Another source type is refused before any read.
  CImage2D gray = InRAM(4, 4, tqacc::GRAY8);
  CImage2D rgba = InRAM(4, 4, tqacc::RGBA);
  WriteAll(rgba, Bytes(64, 1));
  EXPECT_NE("", ErrorOf(CImage2DUtility::PixelCopy(rgba, gray)));
  EXPECT_EQ(Bytes(64, 1), ReadAll(rgba));
}

TEST(Image2DUtilityCopy, FromAndIsZero) {
  CImage2D gray = InRAM(5, 3, tqacc::GRAY8);
  Bytes px(15);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 17);
  WriteAll(gray, px);
  CImage2D real = tqacctest::ValueOf(CImage2DUtility::From(gray, tqacc::REAL32));
  ASSERT_EQ(tqacc::REAL32, real.info().type);
  std::vector<float> expected(px.begin(), px.end());
  Bytes want(expected.size() * 4);
  std::memcpy(want.data(), expected.data(), want.size());
  EXPECT_EQ(want, ReadAll(real));
  CImage2D same = tqacctest::ValueOf(CImage2DUtility::From(gray, tqacc::UNDEF));
  EXPECT_EQ(px, ReadAll(same));
  EXPECT_EQ("NIL input image", ErrorOf(CImage2DUtility::From(CImage2D(), tqacc::REAL32)));

  EXPECT_TRUE(CImage2DUtility::IsZero(CImage2D()));
  CImage2D zero = InRAM(4, 3, tqacc::RGBA);
  WriteAll(zero, Bytes(48, 0));
  EXPECT_TRUE(CImage2DUtility::IsZero(zero));
  Bytes last(48, 0);
  last[47] = 1;  // alpha of the last pixel of the last row
  WriteAll(zero, last);
  EXPECT_FALSE(CImage2DUtility::IsZero(zero));
}

TEST(Image2DUtilityTemp, NewTempImageMakesOneNewPrivateFile) {
  const std::string dir = tqtest::TempDir() + "/tmp-images";
  std::string path;
  tqcore::CArray<uint64_t, 2> size;
  size.at(0) = 7;
  size.at(1) = 5;
  CImage2D image = tqacctest::ValueOf(CImage2DUtility::NewTempImage(dir, "t", "REAL32", size, false, path));
  ASSERT_FALSE(image.isNIL());
  const std::string name = std::filesystem::path(path).filename().string();
  EXPECT_TRUE(tqtest::RegexMatch(name, "t_[0-9a-f]{16}\\.tgx")) << name;
  EXPECT_EQ(dir, std::filesystem::path(path).parent_path().string());
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  EXPECT_TRUE(CImage2DUtility::IsZero(image));
  EXPECT_EQ(140u, image.sizeInBytes());
  EXPECT_EQ("Invalid temporary image name", ErrorOf(CImage2DUtility::NewTempImage(dir, "../t", "REAL32", size, false, path)));
  EXPECT_EQ("Invalid temporary image name", ErrorOf(CImage2DUtility::NewTempImage(dir, "a\\b", "REAL32", size, false, path)));
  std::string memName;
  CImage2D ram = tqacctest::ValueOf(CImage2DUtility::NewTempImage(dir, "m", "GRAY8", size, true, memName));
  EXPECT_EQ("m", memName);
  EXPECT_TRUE(CImage2DUtility::IsZero(ram));
}

tqacc::CShape Triangle(uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1, uint64_t x2, uint64_t y2) {
  tqacc::CShape s;
  s.setGeometryImage2D({{x0, y0}, {x1, y1}, {x2, y2}}, 129);
  return s;
}

TEST(Image2DUtilityCrop, CropCopiesTheShapeAndClipsAtTheEdges) {
  CImage2D ramp = InRAM(20, 16, tqacc::GRAY8);
  Bytes px(320);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(1 + i % 250);
  WriteAll(ramp, px);
  CImage2D out;
  const tqacc::CShape tri = Triangle(4, 3, 12, 3, 4, 11);
  ASSERT_EQ("", ErrorOf(CImage2DUtility::Crop(out, ramp, tri, 4096, "")));
  ASSERT_EQ(9u, out.widthInPixel());
  ASSERT_EQ(9u, out.heightInPixel());
  const Bytes got = ReadAll(out);
  for (uint64_t y = 0; y < 9; ++y)
    for (uint64_t x = 0; x < 9; ++x) {
      const uint8_t v = got[y * 9 + x];
      if (v != 0) {
        EXPECT_EQ(px[(y + 3) * 20 + x + 4], v) << x << "," << y;
      }
    }
  EXPECT_EQ(px[3 * 20 + 4], got[0]);
  EXPECT_EQ(0, got[8 * 9 + 8]);  // outside the triangle
  EXPECT_EQ(1, tqcore::PGet<uint8_t>(out.properties(), "hasNilPixel", uint8_t(0)));
  // A triangle past the right and bottom edges: only the pixels inside the input are read.
  CImage2D past;
  ASSERT_EQ("", ErrorOf(CImage2DUtility::Crop(past, ramp, Triangle(15, 12, 40, 12, 15, 30), 4096, "")));
  EXPECT_EQ(px[12 * 20 + 15], ReadAll(past)[0]);
  // An output of another type or too small is refused.
  CImage2D wrong = InRAM(30, 30, tqacc::GRAY16);
  EXPECT_NE("", ErrorOf(CImage2DUtility::Crop(wrong, ramp, tri, 4096, "")));
  CImage2D narrow = InRAM(8, 9, tqacc::GRAY8);
  EXPECT_EQ("Output image width too small", ErrorOf(CImage2DUtility::Crop(narrow, ramp, tri, 4096, "")));
  EXPECT_EQ("Number of points is 0", ErrorOf(CImage2DUtility::Crop(narrow, ramp, tri, 0, "")));
}

}  // namespace
