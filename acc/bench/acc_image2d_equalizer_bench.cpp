// The equalizer's lookup and min-max stretches on a 4096 x 4096 RGB24 RAM image beside a
// plain loop through a 256-entry table per channel. The histogram comes from a stand-in
// "HISTOGRAM" analyzer that answers at once with tables written beforehand, so the figures
// hold the equalizer's own walk plus one analysis round trip. Report pixels per second and
// ours / plain.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_histogram.h"
#include "acc_image2d_model.h"
#include "acc_image2d_writer.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "math_type_system.h"

namespace {

using namespace tqacc;

constexpr uint32_t kSide = 4096;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

CImage2D MakeRGB() {
  CImage2D::Info info;
  info.szWidthInPixel = kSide;
  info.szHeightInPixel = kSide;
  info.type = RGB24;
  auto exp = CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (exp.isError()) {
    (void)exp.error();
    return CImage2D();
  }
  CImage2D image = exp.get();
  CImage2DWriter writer(image);
  for (uint32_t y = 0; y < kSide; ++y) {
    unsigned char* row = writer.unsafeScanlineAt(0, y);
    for (uint32_t x = 0; x < 3 * kSide; ++x) row[x] = static_cast<unsigned char>(x * 7 + y);
  }
  return image;
}

// Registers the stand-in analyzer once and writes its tables into a fresh working directory.
bool Prepare() {
  static const bool ready = [] {
    (void)tqmath::CInfo::GetInstance();
    // The engine loader's registry is not running here: one of the bench's own.
    static CCSImage2DAnalyzerRegistry registry;
    tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
    if (!services.exists(CCSImage2DAnalyzerRegistry::Type())) {
      auto registered = services.registerService(registry);
      if (registered.isError()) {
        (void)registered.error();
        return false;
      }
    }
    char pattern[] = "/tmp/tq-eq-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (nullptr == dir) return false;
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().set<std::string>("working_dir", dir);
    std::vector<uint32_t> bins(65536, 0);
    for (std::size_t i = 0; i < 256; ++i) bins[i] = static_cast<uint32_t>(1 + i * 3);
    for (const char* c : {"R", "G", "B"})
      std::ofstream(std::string(dir) + "/histogram-" + c + "-bench.dat", std::ios::binary)
          .write(reinterpret_cast<const char*>(bins.data()), std::streamsize(4 * bins.size()));
    CImage2DAnalyzerBuilder builder;
    builder.setName("HISTOGRAM")
        .set(RGB24,
             [](CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
               (void)tqcore::PSet<std::string>(p.properties, "OutputID", "R|bench");
               (void)tqcore::PSet<int>(p.properties, "MinMaxAvg", 1);
               (void)tqcore::PSet<tqmath::Vec<float, 3>>(p.properties, "vRGBMax", tqmath::Vec<float, 3>{255, 255, 255});
               (void)tqcore::PSet<tqmath::Vec<float, 3>>(p.properties, "vRGBAvg", tqmath::Vec<float, 3>{120, 120, 120});
               return true;
             })
        .onStartUp([](CImage2DModel& model, const CImage2DAnalyzer::ResultEmitter& emit,
                      const tqcore::CProperties& parameters, uint64_t value, const CImage2DAnalyzer::TileSelector& tsh,
                      const CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
          auto done = [emit](CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                             const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>& images) {
            emit(m, sets, buffers, images);
            m.analysisExecutorStopChain();
            m.analysisExecutorStatusClear();
          };
          CImage2DAnalyzer* self = tqcore::CCoreServiceManager::GetInstance()
                                       .service<CCSImage2DAnalyzerRegistry>()
                                       .itemByName("HISTOGRAM");
          return model.requestAnalysis(self, done, parameters, value, tsh, ssh);
        });
    auto built = builder.build();
    if (built.isError()) {
      (void)built.error();
      return false;
    }
    return true;
  }();
  return ready;
}

void Equalize(benchmark::State& state, CImage2DEqualizer::Method method) {
  if (!Prepare()) {
    state.SkipWithError("no stand-in analyzer");
    return;
  }
  CImage2D input = MakeRGB();
  CImage2D output = MakeRGB();
  CImage2DEqualizer equalizer;
  for (auto _ : state) {
    auto r = equalizer(input, output, method, tqcore::CProperties());
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}
void BM_EqualizerLookup(benchmark::State& state) { Equalize(state, CImage2DEqualizer::kSTRETCH_LOOKUP); }
void BM_EqualizerMinMax(benchmark::State& state) { Equalize(state, CImage2DEqualizer::kSTRETCH_MINMAX); }

// The analysis round trip alone, to tell the equalizer's own walk from it.
void BM_HistogramRoundTrip(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("no stand-in analyzer");
    return;
  }
  CImage2D input = MakeRGB();
  CImage2DHistogram histogram;
  for (auto _ : state) {
    std::vector<tqcore::CHeapBuffer> tables;
    auto r = histogram(input, tables, tqcore::CProperties());
    if (r.isError()) state.SkipWithError(r.error().message());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void BM_PlainLookupLoop(benchmark::State& state) {
  std::vector<uint8_t> src(3 * kPixels), dst(3 * kPixels);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table[c][v] = static_cast<uint8_t>(255 - v + c);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPixels; ++i)
      for (int c = 0; c < 3; ++c) dst[3 * i + c] = table[c][src[3 * i + c]];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

}  // namespace

BENCHMARK(BM_EqualizerLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizerMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLookupLoop)->Unit(benchmark::kMillisecond);
