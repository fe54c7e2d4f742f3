// FFT::FFT and FFT::FFT1D called by name, as other engines call them, on complex images in RAM
// (CPXF32 and CPXF64, 512 x 512 and 1024 x 1024, rows and columns of 1024 x 1024), each beside
// FFTW called directly on a plain array with the same FFTW_ESTIMATE plan, made, run and
// destroyed per transform as the engine does. Report ours / FFTW.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"
#include "en_fft.h"

extern "C" void tq_acc_plugin_init();

namespace {

TQ_TRACE_MODULE("en_fft_bench");

// The services and the engine's operations, for the whole run.
tqacc::CCSFastletRegistry& Engine() {
  static tqacc::CCSEngineLoader loader;
  static const bool ready = [] {
    tq_acc_plugin_init();
    return true;
  }();
  (void)ready;
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

tqacc::CImage2D Image(uint64_t side, tqacc::PixelType type) {
  TQ_TRACE_SCOPE("en_fft_bench::Image");
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = static_cast<uint32_t>(side);
  info.szHeightInPixel = static_cast<uint32_t>(side);
  info.type = type;
  auto made = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  return made.isError() ? (made.error(), tqacc::CImage2D()) : made.get();
}

// kind: 0 the 2-D transform, 1 rows, 2 columns.
template <bool kDouble>
void Ours(benchmark::State& state) {
  TQ_TRACE_SCOPE("en_fft_bench::Ours");
  const uint64_t side = static_cast<uint64_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  auto& fsr = Engine();
  tqacc::CImage2D in = Image(side, kDouble ? tqacc::CPXF64 : tqacc::CPXF32);
  tqacc::CImage2D out = Image(side, kDouble ? tqacc::CPXF64 : tqacc::CPXF32);
  auto fft = fsr.__fastlet<tq_en_fft::FnFFT>(tq_en_fft::TQ_FASTLET_FFT_FFT, ___ct);
  auto fft1d = fsr.__fastlet<tq_en_fft::FnFFT1D>(tq_en_fft::TQ_FASTLET_FFT_FFT1D, ___ct);
  const std::string dir = "tmp_fft_bench";
  const bool rows = (1 == kind);
  // FFTW picks its SIMD codelets by the blocks' alignment: shown beside the times.
  tqacc::CImage2DReader reader(in);
  state.counters["align"] = double(reinterpret_cast<uintptr_t>(reader.unsafeScanlineAt(0, 0)) % 64);
  for (auto _ : state) {
    uint64_t height = 0;
    auto r = (0 == kind) ? fft(in, "DIRECT", dir.c_str(), out, height)
                         : fft1d(in, "DIRECT", dir.c_str(), rows, out, height);
    if (r.isError()) state.SkipWithError(r.error().messageOnly());
    benchmark::DoNotOptimize(height);
  }
}

template <bool kDouble>
void Direct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const size_t count = size_t(n) * size_t(n);
  // Arguments of the batched plans: rows (stride 1, distance n) or columns (stride n, distance 1).
  const int stride = (2 == kind) ? n : 1, dist = (2 == kind) ? 1 : n;
  if constexpr (kDouble) {
    fftw_complex* in = fftw_alloc_complex(count);
    fftw_complex* out = fftw_alloc_complex(count);
    for (size_t i = 0; i < count; ++i) in[i][0] = in[i][1] = 0.0;
    for (auto _ : state) {
      fftw_plan p = (0 == kind) ? fftw_plan_dft_2d(n, n, in, out, FFTW_FORWARD, FFTW_ESTIMATE)
                                : fftw_plan_many_dft(1, &n, n, in, nullptr, stride, dist, out, nullptr, stride, dist,
                                                     FFTW_FORWARD, FFTW_ESTIMATE);
      fftw_execute(p);
      fftw_destroy_plan(p);
    }
    fftw_free(in);
    fftw_free(out);
  } else {
    fftwf_complex* in = fftwf_alloc_complex(count);
    fftwf_complex* out = fftwf_alloc_complex(count);
    for (size_t i = 0; i < count; ++i) in[i][0] = in[i][1] = 0.0f;
    for (auto _ : state) {
      fftwf_plan p = (0 == kind) ? fftwf_plan_dft_2d(n, n, in, out, FFTW_FORWARD, FFTW_ESTIMATE)
                                 : fftwf_plan_many_dft(1, &n, n, in, nullptr, stride, dist, out, nullptr, stride,
                                                       dist, FFTW_FORWARD, FFTW_ESTIMATE);
      fftwf_execute(p);
      fftwf_destroy_plan(p);
    }
    fftwf_free(in);
    fftwf_free(out);
  }
}

#define TQ_EN_FFT_BENCH_ARGS ->Args({512, 0})->Args({1024, 0})->Args({1024, 1})->Args({1024, 2})->Unit(benchmark::kMicrosecond)
BENCHMARK(Ours<false>) TQ_EN_FFT_BENCH_ARGS;
BENCHMARK(Direct<false>) TQ_EN_FFT_BENCH_ARGS;
BENCHMARK(Ours<true>) TQ_EN_FFT_BENCH_ARGS;
BENCHMARK(Direct<true>) TQ_EN_FFT_BENCH_ARGS;

}  // namespace
