// Block-mean scaling: the helper's block walk and the per-type means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_support.h"
#include "tq_test.h"

namespace {

using tqacctest::Bytes;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

template <typename P, typename A>
using FnMean = A (*)(const P* const*, size_t, size_t);
template <typename P, typename A>
using Mean = tqacc::CScalingCustomHelper<P, A, FnMean<P, A>, P, A, 2048>;

template <typename P, typename A>
Bytes ScaleBytes(tqacc::PixelType type, uint32_t w, uint32_t h, const Bytes& bytes, size_t f) {
  auto in = InRAM(w, h, type);
  WriteAll(in, bytes);
  auto out = InRAM(static_cast<uint32_t>(tqacctest::CeilDiv(w, f)), static_cast<uint32_t>(tqacctest::CeilDiv(h, f)), type);
  EXPECT_TRUE(tqacctest::ValueOf(Mean<P, A>::scale(in, out, f, f, &tqacc::BlockMean<P, A>)));
  return ReadAll(out);
}

TEST(AccImage2DScalingMean, NamedCases) {
  // The nine single-precision terms of the full block add up to just below 235.
  EXPECT_EQ((Bytes{234, 235, 235, 235}),
            (ScaleBytes<tqacc::SPixelGray8, unsigned char>(tqacc::GRAY8, 4, 4, Bytes(16, 235), 3)));
  // The third output pixel is input pixel 4 alone.
  EXPECT_EQ((Bytes{15, 35, 50}),
            (ScaleBytes<tqacc::SPixelGray8, unsigned char>(tqacc::GRAY8, 5, 1, Bytes{10, 20, 30, 40, 50}, 2)));
}

TEST(AccImage2DScalingMean, IdenticalPixelsKeepTheirBytesInPlace) {
  const Bytes four = {10, 20, 30, 40};
  Bytes rgba, rgb;
  for (int i = 0; i < 9; ++i) {
    rgba.insert(rgba.end(), four.begin(), four.end());
    rgb.insert(rgb.end(), four.begin(), four.begin() + 3);
  }
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4),
            (ScaleBytes<tqacc::SPixelRGBA, unsigned int>(tqacc::RGBA, 3, 3, rgba, 3)));
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4),
            (ScaleBytes<tqacc::SPixelABGR, unsigned int>(tqacc::ABGR, 3, 3, rgba, 3)));
  EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3),
            (ScaleBytes<tqacc::SPixelRGB24, unsigned int>(tqacc::RGB24, 3, 3, rgb, 3)));
  EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3),
            (ScaleBytes<tqacc::SPixelBGR24, unsigned int>(tqacc::BGR24, 3, 3, rgb, 3)));
}

// The byte-mean model: per block and byte, (s / M) / D added in row order in single
// precision, times M, truncated; byte k of the output is the mean of byte k.
Bytes ByteMeanModel(const Bytes& in, uint64_t w, uint64_t h, uint64_t depth, uint64_t f) {
  Bytes out;
  for (uint64_t y0 = 0; y0 < h; y0 += f)
    for (uint64_t x0 = 0; x0 < w; x0 += f) {
      const uint64_t bw = std::min(f, w - x0), bh = std::min(f, h - y0);
      const float d = static_cast<float>(bw * bh);
      for (uint64_t k = 0; k < depth; ++k) {
        float sum = 0;
        for (uint64_t y = y0; y < y0 + bh; ++y)
          for (uint64_t x = x0; x < x0 + bw; ++x) sum += (static_cast<float>(in[(y * w + x) * depth + k]) / 255.0f) / d;
        const float scaled = sum * 255.0f;
        out.push_back(static_cast<uint8_t>(static_cast<int32_t>(scaled)));
      }
    }
  return out;
}

template <typename P, typename A>
void CheckBytesAgainstModel(tqacc::PixelType type, uint64_t depth) {
  const uint32_t sizes[] = {1, 2, 5, 16, 37};
  const uint64_t factors[] = {1, 2, 3, 4, 7};
  std::mt19937 gen(11);
  for (uint32_t w : sizes)
    for (uint32_t h : sizes)
      for (uint64_t f : factors) {
        Bytes bytes(w * h * depth);
        for (auto& b : bytes) b = static_cast<uint8_t>(gen());
        ASSERT_EQ(ByteMeanModel(bytes, w, h, depth, f), (ScaleBytes<P, A>(type, w, h, bytes, f)))
            << tqacc::PixelTypeToString(type) << " " << w << "x" << h << " by " << f;
      }
}

TEST(AccImage2DScalingMean, ByteTypesMatchTheFloatModel) {
  CheckBytesAgainstModel<tqacc::SPixelGray8, unsigned char>(tqacc::GRAY8, 1);
  CheckBytesAgainstModel<tqacc::SPixelRGB24, unsigned int>(tqacc::RGB24, 3);
  CheckBytesAgainstModel<tqacc::SPixelBGR24, unsigned int>(tqacc::BGR24, 3);
  CheckBytesAgainstModel<tqacc::SPixelRGBA, unsigned int>(tqacc::RGBA, 4);
  CheckBytesAgainstModel<tqacc::SPixelABGR, unsigned int>(tqacc::ABGR, 4);
}

TEST(AccImage2DScalingMean, WideAndRealTypesAverageTheWholeBlock) {
  std::vector<uint16_t> g16 = {65535, 65535, 1, 3};
  Bytes b16(8);
  std::memcpy(b16.data(), g16.data(), 8);
  const Bytes out16 = ScaleBytes<tqacc::SPixelGray16, unsigned short>(tqacc::GRAY16, 2, 2, b16, 2);
  uint16_t v16 = 0;
  std::memcpy(&v16, out16.data(), 2);
  float sum = 0;
  for (uint16_t s : g16) sum += (static_cast<float>(s) / 65535.0f) / 4.0f;
  const float scaled = sum * 65535.0f;
  EXPECT_EQ(static_cast<uint16_t>(static_cast<int32_t>(scaled)), v16);

  std::vector<double> r64 = {1.0, 2.0, 4.0, 8.0, 16.0, 32.0};  // 3 by 2, factor 2: blocks of 4 and 2
  Bytes b64(48);
  std::memcpy(b64.data(), r64.data(), 48);
  const Bytes out64 = ScaleBytes<tqacc::SPixelF64, double>(tqacc::REAL64, 3, 2, b64, 2);
  std::vector<double> got(2);
  std::memcpy(got.data(), out64.data(), 16);
  EXPECT_EQ(1.0 / 4 + 2.0 / 4 + 8.0 / 4 + 16.0 / 4, got[0]);
  EXPECT_EQ(4.0 / 2 + 32.0 / 2, got[1]);

  std::vector<float> r32 = {1.0f, 2.0f, 3.0f};
  Bytes b32(12);
  std::memcpy(b32.data(), r32.data(), 12);
  const Bytes out32 = ScaleBytes<tqacc::SPixelF32, float>(tqacc::REAL32, 3, 1, b32, 3);
  float got32 = 0;
  std::memcpy(&got32, out32.data(), 4);
  EXPECT_EQ(1.0f / 3.0f + 2.0f / 3.0f + 3.0f / 3.0f, got32);
}

TEST(AccImage2DScalingMean, ErrorsAndBugs) {
  using M8 = Mean<tqacc::SPixelGray8, unsigned char>;
  const auto fn = &tqacc::BlockMean<tqacc::SPixelGray8, unsigned char>;
  auto in = InRAM(5, 5, tqacc::GRAY8);
  auto out = InRAM(3, 3, tqacc::GRAY8);
  auto wrong = InRAM(3, 3, tqacc::GRAY16);
  EXPECT_EQ("Input type mismatch", tqacctest::ErrorOf(M8::scale(wrong, out, 2, 2, fn)));
  EXPECT_EQ("Output type mismatch", tqacctest::ErrorOf(M8::scale(in, wrong, 2, 2, fn)));
  EXPECT_EQ("Rx must be equal to Ry", tqacctest::ErrorOf(M8::scale(in, out, 2, 3, fn)));
  EXPECT_EQ("Invalid scaling factor", tqacctest::ErrorOf(M8::scale(in, out, 0, 0, fn)));
  auto narrow = InRAM(2, 3, tqacc::GRAY8);
  EXPECT_REPORT_COND((void)M8::scale(in, narrow, 2, 2, fn), "Invalid output width !", "szWO != out.widthInPixel()");
  auto low = InRAM(3, 2, tqacc::GRAY8);
  EXPECT_REPORT_COND((void)M8::scale(in, low, 2, 2, fn), "Invalid output height !", "szHO != out.heightInPixel()");
}

}  // namespace
