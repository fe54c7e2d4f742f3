// The reductions on 8192 x 8192 images (TQ_EN_IMAGE2D_BENCH_SIDE overrides the side), each
// beside its anchor over the same memory in the same run: a vectorised float32 sum (the memory
// bandwidth a sum can reach) and, for complex pixels, a vectorised double-precision modulus sum
// (one square root per pixel). numpy's sum(dtype=float64), abs(c).sum() and max + argmax are
// timed by en_image2d_reduction.py. The mean powers per column and row run beside the same
// anchors. A 64 x 64 window shows the cost of one call. Report
// ours / anchor from the bytes-per-second columns.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_components.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_buffer_heap.h"
#include "core_properties.h"
#include "core_service_manager.h"

namespace {

using tqacc::CImage2D;
using tqcore::CExpected;
template <typename T>
using ReduceOp = CExpected<T>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                              const bool&);
using ExtremeOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                  const uint64_t&, tqcore::CProperties&, tqcore::CBuffer&);

uint32_t Side() {
  const char* text = std::getenv("TQ_EN_IMAGE2D_BENCH_SIDE");
  const long side = text ? std::atol(text) : 0;
  return side > 0 ? uint32_t(side) : 8192u;
}

template <typename P>
CImage2D Filled(uint32_t n) {
  CImage2D::Info info;
  info.szWidthInPixel = info.szHeightInPixel = n;
  info.type = tqacc::PixelTypeFor<P>();
  CImage2D image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
  tqacc::CImage2DPixelWriter<P> writer(image);
  using C = tqacc::detail::Components<P>;
  for (uint32_t y = 0; y < n; ++y) {
    P* row = writer.scanlineAt(0, y).get();
    for (uint32_t x = 0; x < n; ++x)
      for (int i = 0; i < C::kN; ++i) C::Set(row[x], i, ((x * 7 + y * 13 + i) % 1000));
  }
  return image;
}

struct SImages {
  tqacc::CCSEngineLoader loader;
  CImage2D real32, cpxf32, gray16;
  SImages() {
    if (loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() || loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError())
      std::fprintf(stderr, "plug-in not loaded\n");
    const uint32_t n = Side();
    real32 = Filled<tqacc::SPixelF32>(n), cpxf32 = Filled<tqacc::SPixelComplexF32>(n);
    gray16 = Filled<tqacc::SPixelGray16>(n);
  }
  template <typename Sig>
  std::function<Sig> op(const std::string& name) {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<Sig>>(
        name.c_str(), tqcore::CCoreTrace::Empty());
  }
};
SImages& Images() {
  static SImages images;
  return images;
}

// The image's memory, row by row (rows are contiguous in a RAM image).
template <typename P>
const P* Pixels(const CImage2D& image) {
  tqacc::CImage2DPixelReader<P> reader(image);
  return reader.scanlineAt(0, 0).get();
}
uint64_t Bytes(const CImage2D& image) { return image.widthInPixel() * image.heightInPixel() * image.depthInBytes(); }

// ---- anchors

// A float32 sum over n floats in sixteen lanes.
float FloatSum(const float* p, uint64_t n) {
  float lane[16] = {};
  for (uint64_t i = 0; i + 16 <= n; i += 16) {
#pragma omp simd
    for (int k = 0; k < 16; ++k) lane[k] += p[i + k];
  }
  float s = 0;
  for (float v : lane) s += v;
  return s;
}
// A double-precision modulus sum over n complex floats in sixteen lanes.
[[gnu::target("avx512f,avx512dq,avx512vl")]] double ModulusSum(const float* p, uint64_t n) {
  double lane[16] = {};
  for (uint64_t i = 0; i + 16 <= n; i += 16) {
#pragma omp simd
    for (int k = 0; k < 16; ++k) {
      const double re = p[2 * (i + k)], im = p[2 * (i + k) + 1];
      lane[k] += __builtin_sqrt(re * re + im * im);
    }
  }
  double s = 0;
  for (double v : lane) s += v;
  return s;
}

CImage2D& ImageNamed(const std::string& which) {
  SImages& s = Images();
  return which == "REAL32" ? s.real32 : which == "CPXF32" ? s.cpxf32 : s.gray16;
}

void BM_AnchorFloatSum(benchmark::State& state, std::string which) {
  const CImage2D& image = ImageNamed(which);
  const float* p = reinterpret_cast<const float*>(Pixels<tqacc::SPixelF32>(image));
  const uint64_t n = Bytes(image) / 4;
  for (auto _ : state) benchmark::DoNotOptimize(FloatSum(p, n));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes(image)));
}
void BM_AnchorModulus(benchmark::State& state) {
  const CImage2D& image = Images().cpxf32;
  const float* p = reinterpret_cast<const float*>(Pixels<tqacc::SPixelComplexF32>(image));
  for (auto _ : state) benchmark::DoNotOptimize(ModulusSum(p, Bytes(image) / 8));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes(image)));
}

// ---- ours

template <typename T>
void BM_Reduce(benchmark::State& state, std::string name, std::string which, uint64_t window) {
  const CImage2D& image = ImageNamed(which);
  auto fn = Images().op<ReduceOp<T>>(name);
  const uint64_t last = (window ? window : image.widthInPixel()) - 1;
  for (auto _ : state) {
    auto r = fn(image, 0, last, 0, last, false);
    benchmark::DoNotOptimize(r.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t((last + 1) * (last + 1) * image.depthInBytes()));
}
void BM_ReduceF64(benchmark::State& state, std::string name, std::string which, uint64_t window) {
  BM_Reduce<double>(state, name, which, window);
}
void BM_ReduceU64(benchmark::State& state, std::string name, std::string which, uint64_t window) {
  BM_Reduce<uint64_t>(state, name, which, window);
}
void BM_Max(benchmark::State& state, std::string which, uint64_t window) {
  const CImage2D& image = ImageNamed(which);
  auto fn = Images().op<ExtremeOp>("IMAGE2D::MAX");
  tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(32, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  const uint64_t last = (window ? window : image.widthInPixel()) - 1;
  for (auto _ : state) {
    tqcore::CProperties set;
    auto r = fn(image, 0, last, 0, last, set, b);
    benchmark::DoNotOptimize(r.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t((last + 1) * (last + 1) * image.depthInBytes()));
}

// The means and the means with deviations (two passes: bytes counted once per pass).
using MeanOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                               const bool&, tqcore::CBuffer&);
using StdMeanOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                  const uint64_t&, const bool&, tqcore::CBuffer&, tqcore::CBuffer&);
void BM_Mean(benchmark::State& state, std::string which, bool deviations) {
  const CImage2D& image = ImageNamed(which);
  auto mean = Images().op<MeanOp>("IMAGE2D::MEAN_F64");
  auto both = Images().op<StdMeanOp>("IMAGE2D::STD_MEAN_F64");
  const uint64_t last = image.widthInPixel() - 1;
  for (auto _ : state) {
    tqcore::CHeapBuffer means = tqcore::CHeapBuffer::Create(24, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CHeapBuffer devs = tqcore::CHeapBuffer::Create(24, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    auto r = deviations ? both(image, 0, last, 0, last, true, means, devs) : mean(image, 0, last, 0, last, true, means);
    benchmark::DoNotOptimize(r.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes(image)) * (deviations ? 2 : 1));
}

BENCHMARK_CAPTURE(BM_AnchorFloatSum, REAL32, std::string("REAL32"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceF64, SUM_F64_REAL32, "IMAGE2D::SUM_F64", "REAL32", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceF64, IMAGE_F64_REAL32, "IMAGE2D::IMAGE_F64", "REAL32", 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Max, MAX_REAL32, "REAL32", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnchorFloatSum, CPXF32, std::string("CPXF32"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorModulus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceF64, SUM_F64_CPXF32, "IMAGE2D::SUM_F64", "CPXF32", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Max, MAX_CPXF32, "CPXF32", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnchorFloatSum, GRAY16, std::string("GRAY16"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceU64, SUM_U64_GRAY16, "IMAGE2D::SUM_U64", "GRAY16", 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, MEAN_F64_REAL32, "REAL32", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, STD_MEAN_F64_REAL32, "REAL32", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, MEAN_F64_GRAY16, "GRAY16", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, STD_MEAN_F64_GRAY16, "GRAY16", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, MEAN_F64_CPXF32, "CPXF32", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, STD_MEAN_F64_CPXF32, "CPXF32", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceF64, SUM_F64_REAL32_64x64, "IMAGE2D::SUM_F64", "REAL32", 64);
BENCHMARK_CAPTURE(BM_Max, MAX_REAL32_64x64, "REAL32", 64);

// ---- the mean powers per column and per row, beside the same anchors

using PowerOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                                const bool&, tqcore::CBuffer&);
void BM_PowerMean(benchmark::State& state, std::string name, std::string which) {
  const CImage2D& image = ImageNamed(which);
  auto fn = Images().op<PowerOp>(name);
  const uint64_t last = image.widthInPixel() - 1;
  tqcore::CHeapBuffer out = tqcore::CHeapBuffer::Create((last + 1) * 8, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  for (auto _ : state) {
    auto r = fn(image, 0, last, 0, last, false, out);
    benchmark::DoNotOptimize(r.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t((last + 1) * (last + 1) * image.depthInBytes()));
}
#define TQ_POWER_BENCH(axis, type)                                                                              \
  BENCHMARK_CAPTURE(BM_PowerMean, axis##_##type, "IMAGE2D::MEAN_SUM_" #axis "_POW_F64", #type)                 \
      ->Unit(benchmark::kMillisecond);
TQ_POWER_BENCH(COL, REAL32)
TQ_POWER_BENCH(ROW, REAL32)
TQ_POWER_BENCH(COL, GRAY16)
TQ_POWER_BENCH(ROW, GRAY16)
TQ_POWER_BENCH(COL, CPXF32)
TQ_POWER_BENCH(ROW, CPXF32)
#undef TQ_POWER_BENCH

}  // namespace
