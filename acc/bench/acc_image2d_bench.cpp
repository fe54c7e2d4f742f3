// Summing an 8192 x 8192 GRAY8 image: one checked scanline per row (scanlineAt), one unchecked
// scanline per row (unsafeScanlineAt), and a plain pointer loop over the same RAM (the anchor).
// Report ours / anchor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "core_trace.h"

namespace {

constexpr uint32_t kSide = 8192;

tqacc::CImage2D& Image() {
  static tqacc::CImage2D image = [] {
    tqacc::CImage2D::Info ii;
    ii.szWidthInPixel = kSide;
    ii.szHeightInPixel = kSide;
    ii.type = tqacc::GRAY8;
    auto exp = tqacc::CImage2DCreator::CreateInRAM(ii, tqcore::CCoreTrace::Empty(), __LINE__);
    tqacc::CImage2D made = std::move(exp.get());
    tqacc::CImage2DWriter writer(made);
    for (uint64_t y = 0; y < kSide; ++y) std::memset(writer.unsafeScanlineAt(0, y), int(y & 0x7F), kSide);
    return made;
  }();
  return image;
}

uint64_t SumRow(const unsigned char* row) {
  uint64_t sum = 0;
  for (uint32_t x = 0; x < kSide; ++x) sum += row[x];
  return sum;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(kSide) * int64_t(kSide));
}

void BM_SumScanlineAt(benchmark::State& state) {
  tqacc::CImage2DReader reader(Image());
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint64_t y = 0; y < kSide; ++y) {
      auto exp = reader.scanlineAt(0, y);
      sum += SumRow(exp.get());
    }
    benchmark::DoNotOptimize(sum);
  }
  Finish(state);
}
BENCHMARK(BM_SumScanlineAt)->Unit(benchmark::kMillisecond);

void BM_SumUnsafeScanlineAt(benchmark::State& state) {
  const tqacc::CImage2DReader reader(Image());
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint64_t y = 0; y < kSide; ++y) sum += SumRow(reader.unsafeScanlineAt(0, y));
    benchmark::DoNotOptimize(sum);
  }
  Finish(state);
}
BENCHMARK(BM_SumUnsafeScanlineAt)->Unit(benchmark::kMillisecond);

// Anchor: the first pixel's address once, then one pointer walk over the packed rows.
void BM_SumPointerLoop(benchmark::State& state) {
  const tqacc::CImage2DReader reader(Image());
  const unsigned char* first = reader.unsafeScanlineAt(0, 0);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint64_t y = 0; y < kSide; ++y) sum += SumRow(first + y * uint64_t(kSide));
    benchmark::DoNotOptimize(sum);
  }
  Finish(state);
}
BENCHMARK(BM_SumPointerLoop)->Unit(benchmark::kMillisecond);

}  // namespace
