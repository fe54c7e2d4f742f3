// The value transforms, the comparison and the painter's fill on 4096 x 4096 RAM images beside
// plain loops of the same formula on plain arrays (or memcmp / std::fill_n). Report ours / plain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acc_bench_images.h"
#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_painter.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "core_trace.h"

namespace {

using namespace tqacc;

constexpr uint32_t kSide = 4096;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

CImage2D Make(PixelType type, uint8_t fill) { return tqaccbench::MakeImage(type, kSide, fill, 0); }

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void BM_ImgToPowerF32Cpxf32(benchmark::State& state) {
  CImage2D src = Make(CPXF32, 0x3F), dst = Make(REAL32, 0);
  for (auto _ : state) {
    auto r = CImage2DUtility::ImgToPowerF32(dst, src);
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainPowerF32Cpxf32(benchmark::State& state) {
  std::vector<float> src(kPixels * 2, 1.5f), dst(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) dst[i] = src[2 * i] * src[2 * i] + src[2 * i + 1] * src[2 * i + 1];
    benchmark::DoNotOptimize(dst.data());
  }
  Finish(state);
}

void BM_ImgCompareReal32(benchmark::State& state) {
  CImage2D a = Make(REAL32, 0x3F), b = Make(REAL32, 0x3F);
  for (auto _ : state) {
    auto r = CImage2DUtility::ImgCompare(a, b, 0.0f, false);
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::DoNotOptimize(r.get());
  }
  Finish(state);
}
void BM_MemcmpReal32(benchmark::State& state) {
  std::vector<float> a(kPixels, 0.7f), b(kPixels, 0.7f);
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), kPixels * sizeof(float)));
  Finish(state);
}

void BM_FillRectRGBA(benchmark::State& state) {
  CImage2D image = Make(RGBA, 0);
  CPainter<SPixelRGBA, unsigned char, uint64_t> painter(image);
  painter.setColor(CGenericColor<unsigned char>{1, 2, 3, 4});
  for (auto _ : state) {
    painter.fillRect(0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_FillNRGBA(benchmark::State& state) {
  std::vector<uint32_t> pixels(kPixels);
  for (auto _ : state) {
    std::fill_n(pixels.data(), kPixels, 0x04030201u);
    benchmark::DoNotOptimize(pixels.data());
  }
  Finish(state);
}

BENCHMARK(BM_ImgToPowerF32Cpxf32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPowerF32Cpxf32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImgCompareReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcmpReal32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRectRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillNRGBA)->Unit(benchmark::kMillisecond);

}  // namespace
