// Whole-image conversions, copies and the zero test on 8192 x 8192 RAM images beside a plain
// loop doing the same work on plain arrays. Report pixels per second and ours / plain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "acc_bench_images.h"
#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_components.h"
#include "core_trace.h"

namespace {

using namespace tqacc;

constexpr uint32_t kSide = 8192;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

CImage2D Make(PixelType type, uint8_t fill) { return tqaccbench::MakeImage(type, kSide, fill, 1); }

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void Convert(benchmark::State& state, PixelType in, PixelType out) {
  CImage2D src = Make(in, 3), dst = Make(out, 0);
  for (auto _ : state) {
    auto r = CImage2DUtility::Pixel2Pixel(src, dst);
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Pixel2PixelGray16ToReal32(benchmark::State& state) { Convert(state, GRAY16, REAL32); }
void BM_Pixel2PixelRGB24ToGray8(benchmark::State& state) { Convert(state, RGB24, GRAY8); }

void BM_PlainGray16ToReal32(benchmark::State& state) {
  std::vector<uint16_t> src(kPixels, 3);
  std::vector<float> dst(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) dst[i] = static_cast<float>(src[i]);
    benchmark::DoNotOptimize(dst.data());
  }
  Finish(state);
}
void BM_PlainRGB24ToGray8(benchmark::State& state) {
  std::vector<uint8_t> src(kPixels * 3, 3);
  std::vector<uint8_t> dst(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) {
      const float l = ((src[3 * i + 1] * detail::kWeightG / 255.0f) + (src[3 * i] * detail::kWeightR / 255.0f)) +
                      (src[3 * i + 2] * detail::kWeightB / 255.0f);
      dst[i] = static_cast<uint8_t>(static_cast<int32_t>(l * 255.0f));
    }
    benchmark::DoNotOptimize(dst.data());
  }
  Finish(state);
}

void BM_PixelCopyReal32(benchmark::State& state) {
  CImage2D src = Make(REAL32, 1), dst = Make(REAL32, 0);
  for (auto _ : state) {
    auto r = CImage2DUtility::PixelCopy(dst, src);
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainMemcpyReal32(benchmark::State& state) {
  std::vector<float> src(kPixels, 1.0f), dst(kPixels);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kPixels * sizeof(float));
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_IsZeroReal32(benchmark::State& state) {
  CImage2D image = Make(REAL32, 0);
  {
    CImage2DWriter writer(image);  // all zero: the test reads every row
    for (uint32_t y = 0; y < kSide; ++y) std::memset(writer.unsafeScanlineAt(0, y), 0, kSide * 4);
  }
  for (auto _ : state) benchmark::DoNotOptimize(CImage2DUtility::IsZero(image));
  Finish(state);
}
void BM_PlainOrReduceReal32(benchmark::State& state) {
  std::vector<uint64_t> words(kPixels / 2, 0);
  for (auto _ : state) {
    uint64_t acc = 0;
    for (uint64_t w : words) acc |= w;
    benchmark::DoNotOptimize(acc);
  }
  Finish(state);
}

}  // namespace

BENCHMARK(BM_Pixel2PixelGray16ToReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGray16ToReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixel2PixelRGB24ToGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRGB24ToGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelCopyReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMemcpyReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsZeroReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOrReduceReal32)->Unit(benchmark::kMillisecond);
