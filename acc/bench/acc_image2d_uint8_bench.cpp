// The 8-bit stretch of a 4096 x 4096 REAL32 image (sequential and tile by tile, each with its
// two statistics runs) beside plain loops of the same rule: statistics read once per image, and
// read from the property set for every pixel. Report ours / plain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "acc_bench_images.h"
#include "acc_image2d.h"
#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_pixel2uint8.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"

namespace {

using namespace tqacc;

constexpr uint32_t kSide = 4096;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

tqcore::CProperties Statistics() {
  tqcore::CProperties stats;
  (void)tqcore::PSet<float>(stats, "Avg", 100.0f);
  (void)tqcore::PSet<float>(stats, "StdDev", 10.0f);
  (void)tqcore::PSet<float>(stats, "Min", 0.0f);
  (void)tqcore::PSet<float>(stats, "Max", 1000.0f);
  return stats;
}

// Fixed statistics in place of the plug-ins' analyzers, registered once.
void RegisterStatistics() {
  static const bool registered = [] {
    auto& services = tqcore::CCoreServiceManager::GetInstance();
    if (!services.exists(CCSImage2DAnalyzerRegistry::Type())) {
      static CCSImage2DAnalyzerRegistry registry;
      (void)services.registerService(registry);
    }
    const CImage2DAnalyzer::Handler answer = [](CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
      p.properties = Statistics();
      return true;
    };
    (void)CAnalyzerFromLambda<CImage2DAnalyzer::Handler>::make("STATS", answer);
    (void)CAnalyzerFromLambda<CImage2DAnalyzer::Handler>::make("STDDEV", answer);
    return true;
  }();
  (void)registered;
}

std::vector<SPixelF32> Values() {
  std::vector<SPixelF32> values(kPixels);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> spread(80.0f, 140.0f);
  for (SPixelF32& v : values) v.f4Px = spread(rng);
  return values;
}

CImage2D Source(const std::vector<SPixelF32>& values) {
  CImage2D src = tqaccbench::MakeImage(REAL32, kSide, 0, 0);
  CImage2DPixelWriter<SPixelF32> writer(src);
  for (uint32_t y = 0; y < kSide; ++y) {
    SPixelF32* row = writer.scanlineAt(0, y).get();
    for (uint32_t x = 0; x < kSide; ++x) row[x] = values[std::size_t(y) * kSide + x];
  }
  return src;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

template <tqcore::CExpected<bool> (*Convert)(CImage2D&, const CImage2D&)>
void BM_Ours(benchmark::State& state) {
  RegisterStatistics();
  CImage2D src = Source(Values()), dst = tqaccbench::MakeImage(GRAY8, kSide, 0, 0);
  for (auto _ : state) {
    auto r = Convert(dst, src);
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_PlainStatisticsOnce(benchmark::State& state) {
  const std::vector<SPixelF32> src = Values();
  std::vector<SPixelGray8> dst(kPixels);
  const tqcore::CProperties stats = Statistics();
  for (auto _ : state) {
    const SStretchStats window = SStretchStats::FromProperties(stats);
    for (std::size_t i = 0; i < kPixels; ++i) dst[i] = Pixel2uint8<SPixelGray8>(src[i], window);
    benchmark::DoNotOptimize(dst.data());
  }
  Finish(state);
}

void BM_PlainStatisticsPerPixel(benchmark::State& state) {
  const std::vector<SPixelF32> src = Values();
  std::vector<SPixelGray8> dst(kPixels);
  const tqcore::CProperties stats = Statistics();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i) dst[i] = Pixel2uint8<SPixelGray8>(src[i], stats);
    benchmark::DoNotOptimize(dst.data());
  }
  Finish(state);
}

BENCHMARK(BM_Ours<CImage2DUtility::ImgTouint8>)->Name("BM_ImgTouint8Real32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours<CImage2DUtility::ImgTouint8Anal>)->Name("BM_ImgTouint8AnalReal32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStatisticsOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStatisticsPerPixel)->Unit(benchmark::kMillisecond);

}  // namespace
