// The pixel arithmetic on 8192 x 8192 REAL32 and GRAY16 images (TQ_EN_IMAGE2D_BENCH_SIDE
// overrides the side), each operation beside a plain loop of the same rule in the same run;
// numpy's add / multiply-with-clipping / subtract on the same sizes are timed by
// en_image2d_arithmetic.py. Report ours / anchor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_diff.h"
#include "acc_pixel_mul.h"
#include "acc_pixel_sum.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"

namespace {

using tqacc::CImage2D;
using tqcore::CExpected;
using Region2 = CExpected<bool>(const CImage2D&, const CImage2D&, CImage2D&, const uint64_t&, const uint64_t&,
                                const uint64_t&, const uint64_t&);
using Diff2 = CExpected<bool>(const CImage2D&, const CImage2D&, CImage2D&);
template <typename P>
using Scalar = CExpected<bool>(const CImage2D&, CImage2D&, const P&);

uint32_t Side() {
  const char* text = std::getenv("TQ_EN_IMAGE2D_BENCH_SIDE");
  const long side = text ? std::atol(text) : 0;
  return side > 0 ? uint32_t(side) : 8192u;
}

template <typename P>
CImage2D Filled(uint32_t n, int salt) {
  CImage2D::Info info;
  info.szWidthInPixel = info.szHeightInPixel = n;
  info.type = tqacc::PixelTypeFor<P>();
  CImage2D image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
  tqacc::CImage2DPixelWriter<P> writer(image);
  for (uint32_t y = 0; y < n; ++y) {
    P* row = writer.scanlineAt(0, y).get();
    for (uint32_t x = 0; x < n; ++x) tqacc::detail::Components<P>::Set(row[x], 0, ((x ^ y) + salt) % 1000);
  }
  return image;
}

struct SImages {
  tqacc::CCSEngineLoader loader;
  CImage2D a32, b32, o32, a16, b16, o16;
  SImages() {
    if (loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() || loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError())
      std::fprintf(stderr, "plug-in not loaded\n");
    const uint32_t n = Side();
    a32 = Filled<tqacc::SPixelF32>(n, 1), b32 = Filled<tqacc::SPixelF32>(n, 7), o32 = Filled<tqacc::SPixelF32>(n, 0);
    a16 = Filled<tqacc::SPixelGray16>(n, 1), b16 = Filled<tqacc::SPixelGray16>(n, 7);
    o16 = Filled<tqacc::SPixelGray16>(n, 0);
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

template <typename P>
void Images3(CImage2D*& a, CImage2D*& b, CImage2D*& o) {
  SImages& s = Images();
  if constexpr (std::is_same_v<P, tqacc::SPixelF32>) a = &s.a32, b = &s.b32, o = &s.o32;
  else a = &s.a16, b = &s.b16, o = &s.o16;
}

template <typename P>
void BM_Sum2Images(benchmark::State& state) {
  CImage2D *a, *b, *o;
  Images3<P>(a, b, o);
  auto fn = Images().op<Region2>("IMAGE2D::SUM_2IMAGES");
  for (auto _ : state) benchmark::DoNotOptimize(fn(*a, *b, *o, 0, ~0ull, 0, ~0ull).get());
}
template <typename P>
void BM_Diff2Images(benchmark::State& state) {
  CImage2D *a, *b, *o;
  Images3<P>(a, b, o);
  auto fn = Images().op<Diff2>("IMAGE2D::DIFF_2IMAGES");
  for (auto _ : state) benchmark::DoNotOptimize(fn(*a, *b, *o).get());
}
template <typename P>
void BM_ScalarMultiplication(benchmark::State& state) {
  CImage2D *a, *b, *o;
  Images3<P>(a, b, o);
  const std::string type = tqacc::PixelTypeToString(tqacc::PixelTypeFor<P>());
  auto fn = Images().op<Scalar<P>>("IMAGE2D::SCALAR_MULTIPLICATION_" + type);
  P k{};
  tqacc::detail::Components<P>::Set(k, 0, 3);
  for (auto _ : state) benchmark::DoNotOptimize(fn(*a, *o, k).get());
}

// The anchors: the same per-pixel rules in a plain loop over the packed rows.
template <typename P, int kOp>
void BM_PlainLoop(benchmark::State& state) {
  CImage2D *a, *b, *o;
  Images3<P>(a, b, o);
  const uint64_t n = uint64_t(Side()) * Side();
  const P* pa = tqacc::CImage2DPixelReader<P>(*a).scanlineAt(0, 0).get();
  const P* pb = tqacc::CImage2DPixelReader<P>(*b).scanlineAt(0, 0).get();
  P* po = tqacc::CImage2DPixelWriter<P>(*o).scanlineAt(0, 0).get();
  P k{};
  tqacc::detail::Components<P>::Set(k, 0, 3);
  for (auto _ : state) {
    for (uint64_t i = 0; i < n; ++i) {
      if constexpr (kOp == 0) po[i] = tqacc::PixelSum(pa[i], pb[i]);
      else if constexpr (kOp == 1) po[i] = tqacc::PixelDiff(pa[i], pb[i]);
      else po[i] = tqacc::PixelMul(pa[i], k);
    }
    benchmark::ClobberMemory();
  }
}

#define TQ_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime();
TQ_BENCH(BM_Sum2Images<tqacc::SPixelF32>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelF32, 0>))
TQ_BENCH(BM_Sum2Images<tqacc::SPixelGray16>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelGray16, 0>))
TQ_BENCH(BM_Diff2Images<tqacc::SPixelF32>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelF32, 1>))
TQ_BENCH(BM_Diff2Images<tqacc::SPixelGray16>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelGray16, 1>))
TQ_BENCH(BM_ScalarMultiplication<tqacc::SPixelF32>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelF32, 2>))
TQ_BENCH(BM_ScalarMultiplication<tqacc::SPixelGray16>)
TQ_BENCH((BM_PlainLoop<tqacc::SPixelGray16, 2>))

}  // namespace
