// Line processing, tiles and analyses beside their anchors; report ours / anchor:
// - toBuffer of a 4096 x 4096 GRAY8 image (parallel line tasks) / one memcpy of its 16 MiB;
// - tilePointFromPoint on a grid of 262143 tiles, the point in the last tile (a full scan) /
//   the column and row computed arithmetically;
// - an analysis summing the 12 tiles of a 1000 x 600 GRAY8 model (job limit 4, monitor(0)
//   until done) / 12 std::threads summing the same tiles, joined.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_tiler.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

namespace {

constexpr uint32_t kSide = 4096;

tqacc::CImage2D MakeImage(uint32_t w, uint32_t h) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = w;
  ii.szHeightInPixel = h;
  ii.type = tqacc::GRAY8;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(ii, tqcore::CCoreTrace::Empty(), __LINE__);
  return std::move(exp.get());
}

void BM_ToBuffer(benchmark::State& state) {
  tqacc::CImage2D image = MakeImage(kSide, kSide);
  tqcore::CHeapBuffer buffer(uint64_t(kSide) * kSide, 0);
  for (auto _ : state) {
    auto exp = image.toBuffer(buffer);
    benchmark::DoNotOptimize(exp.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ToBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToBufferAnchorMemcpy(benchmark::State& state) {
  tqacc::CImage2D image = MakeImage(kSide, kSide);
  tqcore::CHeapBuffer buffer(uint64_t(kSide) * kSide, 0);
  const unsigned char* pIn = tqacc::CImage2DReader(image).unsafeScanlineAt(0, 0);
  unsigned char* pOut = tqcore::CUnsafeBufferWriter(buffer).unsafeBytePtrAt(0);
  for (auto _ : state) {
    std::memcpy(pOut, pIn, uint64_t(kSide) * kSide);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ToBufferAnchorMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// 262143 tiles of 2 x 2 in one row.
constexpr uint32_t kTiles = 262143;

void BM_TilePointFromPoint(benchmark::State& state) {
  tqacc::CImage2DTiler tiler(MakeImage(2 * kTiles, 2));
  auto exp = tiler.divideInTiles(2, 2);
  benchmark::DoNotOptimize(exp.get());
  const tqmath::Vec<float, 2> point{float(kTiles) - 1.5f, 0.5f};
  for (auto _ : state) benchmark::DoNotOptimize(tiler.tilePointFromPoint(point));
}
BENCHMARK(BM_TilePointFromPoint)->Unit(benchmark::kMicrosecond);

void BM_TilePointAnchorArithmetic(benchmark::State& state) {
  const float x0 = -float(kTiles), y0 = -1.0f;
  tqmath::Vec<float, 2> point{float(kTiles) - 1.5f, 0.5f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(point);
    const uint64_t column = uint64_t(std::floor((point.x() - x0) / 2.0f));
    const uint64_t row = uint64_t(std::floor((point.y() - y0) / 2.0f));
    benchmark::DoNotOptimize(tqmath::Vec<uint64_t, 2>{column, row});
  }
}
BENCHMARK(BM_TilePointAnchorArithmetic)->Unit(benchmark::kMicrosecond);

uint64_t SumTile(const tqacc::CImage2D& tile) {
  const tqacc::CImage2DReader reader(tile);
  uint64_t sum = 0;
  for (uint64_t y = 0; y < tile.heightInPixel(); ++y) {
    const unsigned char* row = reader.unsafeScanlineAt(0, y);
    for (uint64_t x = 0; x < tile.widthInPixel(); ++x) sum += row[x];
  }
  return sum;
}

class CSumAnalyzer : public tqacc::CImage2DAnalyzer {
 public:
  CSumAnalyzer() {
    setName("BENCH_SUM");
    (void)setHandlerForImageType(tqacc::GRAY8, [](DataPackage& p) -> tqcore::CExpected<bool> {
      benchmark::DoNotOptimize(SumTile(p.imgInput));
      return true;
    });
  }
};

void BM_AnalysisOf12Tiles(benchmark::State& state) {
  tqacc::CImage2DModel model;
  auto exp = model.setImage(MakeImage(1000, 600), 0, 0);
  benchmark::DoNotOptimize(exp.get());
  model.setMaxThreads(4);
  CSumAnalyzer analyzer;
  for (auto _ : state) {
    bool done = false;
    auto onDone = [&done](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>&,
                          const std::vector<tqcore::CBuffer>&, const std::vector<tqacc::CImage2D>&) {
      done = true;
      m.analysisExecutorStopChain();
    };
    auto expRequest = model.requestAnalysis(&analyzer, onDone, tqcore::CProperties(), 0, nullptr, nullptr);
    benchmark::DoNotOptimize(expRequest.get());
    while (!done) model.monitor(0);
    model.analysisExecutorStatusClear();
  }
}
BENCHMARK(BM_AnalysisOf12Tiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalysisAnchorThreads(benchmark::State& state) {
  tqacc::CImage2D image = MakeImage(1000, 600);
  std::vector<tqacc::CImage2D> tiles;
  for (uint64_t row = 0; row < 3; ++row)
    for (uint64_t column = 0; column < 4; ++column) {
      auto exp = image.subImage(column * 256, row * 256, 256, 256);
      tiles.push_back(std::move(exp.get()));
    }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (const tqacc::CImage2D& tile : tiles)
      threads.emplace_back([&tile] { benchmark::DoNotOptimize(SumTile(tile)); });
    for (std::thread& t : threads) t.join();
  }
}
BENCHMARK(BM_AnalysisAnchorThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
