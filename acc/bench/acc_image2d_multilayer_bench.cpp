// One layer of a 1024 x 1024 LYNF32 cube of 8 bands in BIP order: multilayerExtract (a new RAM
// image each time) against a plain strided loop into a ready buffer (the anchor). Report
// ours / anchor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_trace.h"

namespace {

constexpr uint32_t kSide = 1024;
constexpr uint32_t kBands = 8;
constexpr uint64_t kLayer = 3;

tqacc::CImage2D& Cube() {
  static tqacc::CImage2D image = [] {
    auto exp = tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(kSide, kSide, kBands, tqacc::LYNF32),
                                                   tqcore::CCoreTrace::Empty(), __LINE__);
    tqacc::CImage2D made = std::move(exp.get());
    tqacc::CImage2DWriter writer(made);
    float* p = reinterpret_cast<float*>(writer.unsafeScanlineAt(0, 0));
    for (uint64_t i = 0; i < uint64_t(kSide) * kSide * kBands; ++i) p[i] = float(i % 977);
    return made;
  }();
  return image;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(kSide) * int64_t(kSide));
}

void BM_ExtractBIP(benchmark::State& state) {
  const tqacc::CImage2D& cube = Cube();
  for (auto _ : state) {
    auto layer = cube.multilayerExtract(tqacc::BIP, kLayer);
    benchmark::DoNotOptimize(layer.get());
  }
  Finish(state);
}
BENCHMARK(BM_ExtractBIP)->Unit(benchmark::kMillisecond);

void BM_ExtractBIPStridedLoop(benchmark::State& state) {
  tqacc::CImage2D& cube = Cube();
  tqacc::CImage2DWriter writer(cube);
  const float* in = reinterpret_cast<const float*>(writer.unsafeScanlineAt(0, 0));
  std::vector<float> out(uint64_t(kSide) * kSide);
  for (auto _ : state) {
    for (uint64_t i = 0; i < out.size(); ++i) out[i] = in[i * kBands + kLayer];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_ExtractBIPStridedLoop)->Unit(benchmark::kMillisecond);

}  // namespace
