// The mean powers per column and per row on 8192 x 8192 images (TQ_EN_IMAGE2D_BENCH_SIDE
// overrides the side). Their anchors run in the same binary (en_image2d_reduction_bench.cpp: the
// vectorised float32 sum and the double modulus loop over the same kind of image); numpy's
// (abs(a)**2).mean(axis) is timed by en_image2d_power_means.py. Report ours / anchor from the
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
using PowerOp = tqcore::CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                        const uint64_t&, const bool&, tqcore::CBuffer&);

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

struct SPowerImages {
  tqacc::CCSEngineLoader loader;
  CImage2D real32, cpxf32, gray16;
  SPowerImages() {
    if (loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() || loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError())
      std::fprintf(stderr, "plug-in not loaded\n");
    const uint32_t n = Side();
    real32 = Filled<tqacc::SPixelF32>(n), cpxf32 = Filled<tqacc::SPixelComplexF32>(n);
    gray16 = Filled<tqacc::SPixelGray16>(n);
  }
};
SPowerImages& Images() {
  static SPowerImages images;
  return images;
}

void BM_PowerMean(benchmark::State& state, std::string name, std::string which) {
  SPowerImages& s = Images();
  const CImage2D& image = which == "REAL32" ? s.real32 : which == "CPXF32" ? s.cpxf32 : s.gray16;
  auto fn = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<PowerOp>>(
      name.c_str(), tqcore::CCoreTrace::Empty());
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
