// Fast down-scaling: sampling against an index model, the entry's contract checks and its
// console lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_support.h"
#include "acc_pixel_types.h"
#include "core_console.h"
#include "tq_test.h"

namespace {

using tqacc::PixelType;
using tqacctest::Bytes;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

using CCapture = tqacctest::CConsoleCapture;

// Random bytes whose first byte is not 0, so the image is never all zero.
Bytes RandomBytes(const tqacc::CImage2D& image, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes bytes(image.widthInPixel() * image.heightInPixel() * image.depthInBytes());
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  bytes[0] = 0x5A;
  return bytes;
}

// Output pixel (i, j) is input pixel (i*f, j*f), byte for byte.
Bytes SampleModel(const Bytes& in, uint64_t w, uint64_t h, uint64_t depth, uint64_t f) {
  Bytes out;
  for (uint64_t y = 0; y < h; y += f)
    for (uint64_t x = 0; x < w; x += f)
      out.insert(out.end(), in.begin() + (y * w + x) * depth, in.begin() + (y * w + x + 1) * depth);
  return out;
}

Bytes Filled(const tqacc::CImage2D& image, uint8_t value) {
  return Bytes(image.widthInPixel() * image.heightInPixel() * image.depthInBytes(), value);
}

TEST(AccImage2DScalingFast, EverySampledTypeMatchesTheIndexModel) {
  const PixelType types[] = {tqacc::RGB16,  tqacc::GRAY8,  tqacc::GRAY16, tqacc::RGB24,  tqacc::BGR24,
                             tqacc::RGBA,   tqacc::ABGR,   tqacc::REAL32, tqacc::CPXF32, tqacc::CPXI16,
                             tqacc::CPXU16, tqacc::CPXI32, tqacc::CPXU32, tqacc::REAL64};
  const uint32_t sizes[] = {1, 2, 5, 16, 37};
  const uint64_t factors[] = {1, 2, 3, 4, 7};
  uint32_t seed = 1;
  for (PixelType type : types)
    for (uint32_t w : sizes)
      for (uint32_t h : sizes)
        for (uint64_t f : factors) {
          auto in = InRAM(w, h, type);
          auto out = InRAM(static_cast<uint32_t>(tqacctest::CeilDiv(w, f)), static_cast<uint32_t>(tqacctest::CeilDiv(h, f)), type);
          const Bytes bytes = RandomBytes(in, ++seed);
          WriteAll(in, bytes);
          tqacc::Image2DScalingFast(in, out, f, f);
          ASSERT_EQ(SampleModel(bytes, w, h, in.depthInBytes(), f), ReadAll(out))
              << tqacc::PixelTypeToString(type) << " " << w << "x" << h << " by " << f;
        }
}

TEST(AccImage2DScalingFast, NamedSamplesAndNaNBitsAreCopied) {
  // 5 by 5 by 2: output (2, 2) is input (4, 4), output (1, 0) is input (2, 0).
  auto in = InRAM(5, 5, tqacc::GRAY8);
  Bytes bytes(25);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  WriteAll(in, bytes);
  auto out = InRAM(3, 3, tqacc::GRAY8);
  tqacc::Image2DScalingFast(in, out, 2, 2);
  const Bytes got = ReadAll(out);
  EXPECT_EQ(bytes[4 * 5 + 4], got[2 * 3 + 2]);
  EXPECT_EQ(bytes[2], got[1]);

  auto real = InRAM(2, 1, tqacc::REAL64);
  Bytes nan(16, 0xFF);
  nan[0] = 0x01;  // a signalling-looking NaN pattern, copied as it stands
  WriteAll(real, nan);
  auto realOut = InRAM(1, 1, tqacc::REAL64);
  tqacc::Image2DScalingFast(real, realOut, 2, 2);
  EXPECT_EQ(Bytes(nan.begin(), nan.begin() + 8), ReadAll(realOut));
}

TEST(AccImage2DScalingFast, NoWorkLeavesTheOutputAsItWas) {
  struct SCase {
    const char* name;
    PixelType typeIn;
    uint8_t valueIn;
    uint32_t outW, outH;
    size_t rx, ry;
    const char* errStart;  // nullptr: nothing printed
    const char* errEnd;
  };
  const SCase cases[] = {
      {"all zero, any size", tqacc::GRAY8, 0, 7, 1, 2, 2, nullptr, nullptr},
      {"unequal factors", tqacc::GRAY8, 9, 2, 2, 2, 3, "E=", "Rx must be equal to Ry\n"},
      {"CPXF64", tqacc::CPXF64, 9, 2, 2, 2, 2, "[FAST]: UNDEFINED FOR CPXF64\n", ""},
      {"RGBF32", tqacc::RGBF32, 9, 2, 2, 2, 2, "[FAST]: UNDEFINED FOR RGBF32\n", ""},
  };
  for (const SCase& c : cases) {
    auto in = InRAM(4, 4, c.typeIn);
    WriteAll(in, Filled(in, c.valueIn));
    auto out = InRAM(c.outW, c.outH, c.typeIn);
    WriteAll(out, Filled(out, 0x33));
    CCapture capture;
    EXPECT_NO_REPORT(tqacc::Image2DScalingFast(in, out, c.rx, c.ry));
    EXPECT_EQ(Filled(out, 0x33), ReadAll(out)) << c.name;
    if (nullptr == c.errStart) {
      EXPECT_EQ("", capture.errText) << c.name;
      continue;
    }
    const std::string err = capture.errText;
    EXPECT_EQ(0u, err.rfind(c.errStart, 0)) << c.name << ": " << err;
    ASSERT_GE(err.size(), std::string(c.errEnd).size()) << c.name;
    EXPECT_EQ(c.errEnd, err.substr(err.size() - std::string(c.errEnd).size())) << c.name << ": " << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << c.name << ": " << err;
  }
}

TEST(AccImage2DScalingFast, NilImagesDoNothing) {
  tqacc::CImage2D nil;
  auto img = InRAM(2, 2, tqacc::GRAY8);
  WriteAll(img, Filled(img, 7));
  CCapture capture;
  EXPECT_NO_REPORT(tqacc::Image2DScalingFast(nil, img, 1, 1));
  EXPECT_NO_REPORT(tqacc::Image2DScalingFast(img, nil, 1, 1));
  EXPECT_EQ("", capture.errText);
  EXPECT_EQ(Filled(img, 7), ReadAll(img));
}

TEST(AccImage2DScalingFast, ContractViolationsAreBugReports) {
  struct SCase {
    PixelType typeIn, typeOut;
    uint32_t outW, outH;
    size_t rx, ry;
    const char* message;
    const char* condition;
  };
  const SCase cases[] = {
      {tqacc::GRAY8, tqacc::GRAY16, 3, 3, 2, 2, "Input and output image pixel types do not match",
       "imgIn.info().type != imgOut.info().type"},
      {tqacc::GRAY8, tqacc::GRAY8, 2, 3, 2, 2, "Invalid output width !", "szWO != out.widthInPixel()"},
      {tqacc::GRAY8, tqacc::GRAY8, 3, 2, 2, 2, "Invalid output height !", "szHO != out.heightInPixel()"},
      {tqacc::HSI, tqacc::HSI, 3, 3, 2, 2, "Functor pointer is NULL", "nullptr == TqAFN[szIndex]"},
      {tqacc::GRAY8, tqacc::GRAY8, 3, 3, 0, 0, "Invalid scaling factor", nullptr},
  };
  for (const SCase& c : cases) {
    auto in = InRAM(5, 5, c.typeIn);
    WriteAll(in, Filled(in, 9));
    auto out = InRAM(c.outW, c.outH, c.typeOut);
    WriteAll(out, Filled(out, 0x33));
    EXPECT_REPORT_COND(tqacc::Image2DScalingFast(in, out, c.rx, c.ry), c.message, c.condition);
    EXPECT_EQ(Filled(out, 0x33), ReadAll(out)) << c.message;
  }
}

TEST(AccImage2DScalingFast, ScaleCalledDirectlyChecksTypesAndFactor) {
  auto in = InRAM(4, 4, tqacc::GRAY8);
  auto out = InRAM(2, 2, tqacc::GRAY8);
  auto wrong = InRAM(2, 2, tqacc::GRAY16);
  tqacc::CScalingFastHelper<tqacc::SPixelGray8, unsigned int, tqacc::SPixelGray8, unsigned int> helper;
  EXPECT_EQ("Output type mismatch", tqacctest::ErrorOf(helper.scale(in, wrong, 2, 2)));
  EXPECT_EQ("Input type mismatch", tqacctest::ErrorOf(helper.scale(wrong, out, 2, 2)));
  EXPECT_EQ("Rx must be equal to Ry", tqacctest::ErrorOf(helper.scale(in, out, 2, 3)));
  EXPECT_EQ("Invalid scaling factor", tqacctest::ErrorOf(helper.scale(in, out, 0, 0)));
  EXPECT_TRUE(tqacctest::ValueOf(helper.scale(in, out, 2, 2)));
}

}  // namespace
