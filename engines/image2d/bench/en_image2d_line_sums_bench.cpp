// IMAGE2D::SUM_COL_F64 and IMAGE2D::SUM_ROW_F64 on 8192 x 8192 REAL32, GRAY16 and CPXF32 images
// (TQ_EN_IMAGE2D_BENCH_SIDE overrides the side), beside two anchors over the same memory in the
// same run: a vectorised float32 sum and a vectorised double modulus sum of complex floats.
// numpy's sum(axis=0/1) is timed by en_image2d_line_sums.py. Report ours / anchor from the
// bytes-per-second columns.
#include <benchmark/benchmark.h>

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
#include "core_service_manager.h"

namespace {

using tqacc::CImage2D;
using LineSumOp = tqcore::CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                          const uint64_t&, const bool&, tqcore::CBuffer&, tqcore::CBuffer&,
                                          tqcore::CBuffer&);

template <typename P>
CImage2D Ramp(uint32_t n) {
  CImage2D::Info info;
  info.szWidthInPixel = info.szHeightInPixel = n;
  info.type = tqacc::PixelTypeFor<P>();
  CImage2D image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
  tqacc::CImage2DPixelWriter<P> writer(image);
  using C = tqacc::detail::Components<P>;
  for (uint32_t y = 0; y < n; ++y) {
    P* row = writer.scanlineAt(0, y).get();
    for (uint32_t x = 0; x < n; ++x)
      for (int i = 0; i < C::kN; ++i) C::Set(row[x], i, (x * 3 + y * 11 + i) % 977);
  }
  return image;
}

struct SLineImages {
  tqacc::CCSEngineLoader loader;
  CImage2D real32, gray16, cpxf32;
  SLineImages() {
    if (loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() || loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError())
      std::fprintf(stderr, "plug-in not loaded\n");
    const char* text = std::getenv("TQ_EN_IMAGE2D_BENCH_SIDE");
    const uint32_t n = text && std::atol(text) > 0 ? uint32_t(std::atol(text)) : 8192u;
    real32 = Ramp<tqacc::SPixelF32>(n), gray16 = Ramp<tqacc::SPixelGray16>(n), cpxf32 = Ramp<tqacc::SPixelComplexF32>(n);
  }
  const CImage2D& named(const std::string& which) const {
    return which == "REAL32" ? real32 : which == "GRAY16" ? gray16 : cpxf32;
  }
};
SLineImages& LineImages() {
  static SLineImages images;
  return images;
}
uint64_t BytesOf(const CImage2D& image) { return image.widthInPixel() * image.heightInPixel() * image.depthInBytes(); }
const float* FloatsOf(const CImage2D& image) {
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(image);
  return &reader.scanlineAt(0, 0).get()->f4Px;  // rows are contiguous in a RAM image
}

void BM_LinesAnchorFloatSum(benchmark::State& state, std::string which) {
  const CImage2D& image = LineImages().named(which);
  const float* p = FloatsOf(image);
  const uint64_t n = BytesOf(image) / 4;
  for (auto _ : state) {
    float lane[16] = {};
    for (uint64_t i = 0; i + 16 <= n; i += 16) {
#pragma omp simd
      for (int k = 0; k < 16; ++k) lane[k] += p[i + k];
    }
    benchmark::DoNotOptimize(lane);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(image)));
}
// The modulus anchor compiled for AVX-512, as the reductions' benchmark has it, so that both
// benchmarks hold the complex reductions to the same (the machine's best) modulus loop.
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
void BM_LinesAnchorModulus(benchmark::State& state) {
  const CImage2D& image = LineImages().cpxf32;
  const float* p = FloatsOf(image);
  const uint64_t n = BytesOf(image) / 8;
  for (auto _ : state) benchmark::DoNotOptimize(ModulusSum(p, n));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(image)));
}

void BM_LineSums(benchmark::State& state, std::string name, std::string which) {
  const CImage2D& image = LineImages().named(which);
  auto fn = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<LineSumOp>>(
      name.c_str(), tqcore::CCoreTrace::Empty());
  const uint64_t last = image.widthInPixel() - 1;
  for (auto _ : state) {
    tqcore::CHeapBuffer m = tqcore::CHeapBuffer::Create((last + 1) * 8, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CHeapBuffer r = tqcore::CHeapBuffer::Create((last + 1) * 8, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CHeapBuffer c = tqcore::CHeapBuffer::Create((last + 1) * 8, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    auto result = fn(image, 0, last, 0, last, false, m, r, c);
    benchmark::DoNotOptimize(result.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(image)));
}

BENCHMARK_CAPTURE(BM_LinesAnchorFloatSum, REAL32, std::string("REAL32"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_COL_F64_REAL32, "IMAGE2D::SUM_COL_F64", "REAL32")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_ROW_F64_REAL32, "IMAGE2D::SUM_ROW_F64", "REAL32")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinesAnchorFloatSum, GRAY16, std::string("GRAY16"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_COL_F64_GRAY16, "IMAGE2D::SUM_COL_F64", "GRAY16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_ROW_F64_GRAY16, "IMAGE2D::SUM_ROW_F64", "GRAY16")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesAnchorModulus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_COL_F64_CPXF32, "IMAGE2D::SUM_COL_F64", "CPXF32")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LineSums, SUM_ROW_F64_CPXF32, "IMAGE2D::SUM_ROW_F64", "CPXF32")->Unit(benchmark::kMillisecond);

}  // namespace
