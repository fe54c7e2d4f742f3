// A circular shift of a 4096 x 4096 GRAY8 image the way the image operations do it (source
// row looked up once per row, source column once per pixel, through tqacc::CShift lookups),
// the same through the x table read once per row, and beside both a per-row std::rotate_copy
// of the same shift. Report ours / rotate_copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "acc_circular_shift.h"
#include "core_buffer_heap.h"
#include "core_trace.h"

namespace {

constexpr uint64_t kSIDE = 4096;
constexpr int64_t kSHIFT_X = 1234;
constexpr int64_t kSHIFT_Y = -777;

std::vector<uint8_t> Source() {
  std::vector<uint8_t> src(kSIDE * kSIDE);
  for (uint64_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  return src;
}

tqcore::CHeapBuffer Table() {
  tqcore::CHeapBuffer b;
  auto exp = b.allocate(8 * kSIDE, 8, tqcore::CCoreTrace::Empty(), __LINE__);
  if (exp.isError()) (void)exp.error();
  return b;
}

// The image shifted through the tables: each source row looked up once, the row's columns
// copied by copyRow(shift, source row, output row).
template <typename CopyRow>
void ShiftThroughTables(benchmark::State& state, CopyRow copyRow) {
  const auto src = Source();
  std::vector<uint8_t> dst(src.size());
  auto x = Table(), y = Table();
  const tqacc::CShift shift(kSHIFT_X, kSHIFT_Y, kSIDE, kSIDE, x, y);
  for (auto _ : state) {
    for (uint64_t row = 0; row < kSIDE; ++row) {
      const uint64_t srcRow = shift(tqmath::Vec<uint64_t, 2>{{0, row}}).m_v[1];
      copyRow(shift, src.data() + srcRow * kSIDE, dst.data() + row * kSIDE);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

// One lookup per pixel.
void BM_CircularShiftTables(benchmark::State& state) {
  ShiftThroughTables(state, [](const tqacc::CShift& shift, const uint8_t* pIn, uint8_t* pOut) {
    for (uint64_t col = 0; col < kSIDE; ++col) pOut[col] = pIn[shift(tqmath::Vec<uint64_t, 2>{{col, 0}}).m_v[0]];
  });
}
BENCHMARK(BM_CircularShiftTables)->Unit(benchmark::kMillisecond);

void BM_CircularShiftRotateCopy(benchmark::State& state) {
  const auto src = Source();
  std::vector<uint8_t> dst(src.size());
  const uint64_t sx = uint64_t((kSHIFT_X % int64_t(kSIDE) + int64_t(kSIDE)) % int64_t(kSIDE));
  const uint64_t sy = uint64_t((kSHIFT_Y % int64_t(kSIDE) + int64_t(kSIDE)) % int64_t(kSIDE));
  for (auto _ : state) {
    for (uint64_t row = 0; row < kSIDE; ++row) {
      const uint64_t srcRow = (row + kSIDE - sy) % kSIDE;
      const uint8_t* pIn = src.data() + srcRow * kSIDE;
      // Output column c takes source column (c - sx) mod w: the row rotated right by sx.
      std::rotate_copy(pIn, pIn + (kSIDE - sx) % kSIDE, pIn + kSIDE, dst.data() + row * kSIDE);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_CircularShiftRotateCopy)->Unit(benchmark::kMillisecond);

}  // namespace
