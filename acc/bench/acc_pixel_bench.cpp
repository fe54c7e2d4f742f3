// Per-pixel kernels over whole 4096 x 4096 images beside a plain C++ loop on the same data
// (int64 clamp, plain float math). Report pixels per second and ours / plain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "acc_pixel2uint8.h"
#include "acc_pixel_mul_complex.h"
#include "acc_pixel_sum.h"

namespace {

using namespace tqacc;

constexpr std::size_t kPixels = 4096u * 4096u;

std::vector<SPixelGray16> Gray16(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<SPixelGray16> v(kPixels);
  for (auto& p : v) p.u2Px = static_cast<uint16_t>(rng());
  return v;
}
std::vector<SPixelComplexF32> ComplexF32(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  std::vector<SPixelComplexF32> v(kPixels);
  for (auto& p : v) p.vPx = {u(rng), u(rng)};
  return v;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void BM_PixelSumGray16(benchmark::State& state) {
  const auto a = Gray16(1), b = Gray16(2);
  std::vector<SPixelGray16> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) out[i] = PixelSum(a[i], b[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainSumGray16(benchmark::State& state) {
  const auto a = Gray16(1), b = Gray16(2);
  std::vector<uint16_t> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i)
      out[i] = static_cast<uint16_t>(std::min<int64_t>(int64_t(a[i].u2Px) + int64_t(b[i].u2Px), 65535));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_PixelComplexMulF32(benchmark::State& state) {
  const auto a = ComplexF32(1), b = ComplexF32(2);
  std::vector<SPixelComplexF32> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) out[i] = PixelComplexMul(a[i], b[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainComplexMulF32(benchmark::State& state) {
  const auto a = ComplexF32(1), b = ComplexF32(2);
  std::vector<SPixelComplexF32> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) {
      const float ar = a[i].vPx.m_v[0], ai = a[i].vPx.m_v[1], br = b[i].vPx.m_v[0], bi = b[i].vPx.m_v[1];
      out[i].vPx = {ar * br - ai * bi, ai * br + bi * ar};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

std::vector<SPixelRGB24> Rgb24(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<SPixelRGB24> v(kPixels);
  for (auto& p : v) p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  return v;
}
void BM_PixelIntensityRGB24(benchmark::State& state) {
  const auto a = Rgb24(3);
  std::vector<float> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) out[i] = PixelIntensity(a[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainIntensityRGB24(benchmark::State& state) {
  const auto a = Rgb24(3);
  std::vector<float> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i)
      out[i] = (a[i].btG / 255.0f * 0.7152f + a[i].btR / 255.0f * 0.2126f) + a[i].btB / 255.0f * 0.0722f;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

std::vector<SPixelF32> Real32(unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(100.0f, 10.0f);
  std::vector<SPixelF32> v(kPixels);
  for (auto& p : v) p.f4Px = n(rng);
  return v;
}
void BM_Pixel2uint8F32(benchmark::State& state) {
  const auto a = Real32(4);
  const SStretchStats stats{100.0f, 10.0f, 0.0f, 1000.0f};
  std::vector<SPixelGray8> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) out[i] = Pixel2uint8<SPixelGray8>(a[i], stats);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_PlainStretchF32(benchmark::State& state) {
  const auto a = Real32(4);
  const float lo = 90.0f, hi = 130.0f, scale = 255.0f / (hi - lo);
  std::vector<uint8_t> out(kPixels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) {
      const float v = a[i].f4Px;
      out[i] = v <= lo ? 0 : (v >= hi ? 255 : static_cast<uint8_t>(scale * (v - lo)));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

BENCHMARK(BM_PixelSumGray16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSumGray16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelComplexMulF32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainComplexMulF32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelIntensityRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainIntensityRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixel2uint8F32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStretchF32)->Unit(benchmark::kMillisecond);

}  // namespace
