// "STATS" on one analysis worker over a 4096 x 4096 REAL32 and GRAY16 image, beside a
// vectorised sum over the same memory (the memory-bound floor) and beside `gdalinfo -stats`
// on the same raster written as a GeoTIFF. Ratios (ours / anchor) are what to compare.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_async_result.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_service_manager.h"
#include "core_property_io.h"
#include "core_trace.h"

extern char** environ;

namespace {

constexpr uint32_t kSide = 4096;

// The engine loader with the statistics engine, for the whole run.
struct SEngine {
  SEngine() {
    tqcore::CExpected<bool> valid = loader.isValidEngine(TQ_BENCH_STATISTICS_PLUGIN);
    tqcore::CExpected<bool> loaded = valid.isError() ? tqcore::CExpected<bool>(valid.error())
                                                     : loader.loadEngine(TQ_BENCH_STATISTICS_PLUGIN);
    if (loaded.isError()) std::fprintf(stderr, "statistics engine not loaded: %s\n", loaded.error().messageOnly());
  }
  tqacc::CCSEngineLoader loader;
};
SEngine& Engine() {
  static SEngine engine;
  return engine;
}

// A random image of the type: REAL32 in [-1000, 1000), GRAY16 over its whole range.
tqacc::CImage2D RandomImage(tqacc::PixelType type) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = kSide;
  info.szHeightInPixel = kSide;
  info.type = type;
  tqcore::CExpected<tqacc::CImage2D> made = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  tqacc::CImage2D image = made.get();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> real(-1000.0f, 1000.0f);
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < kSide; ++y) {
    unsigned char* row = writer.scanlineAt(0, y).get();
    for (uint32_t x = 0; x < kSide; ++x) {
      if (tqacc::REAL32 == type) {
        const float v = real(rng);
        std::memcpy(row + 4 * x, &v, 4);
      } else {
        const uint16_t v = static_cast<uint16_t>(rng());
        std::memcpy(row + 2 * x, &v, 2);
      }
    }
  }
  return image;
}

const tqacc::CImage2D& Image(tqacc::PixelType type) {
  static const tqacc::CImage2D real = RandomImage(tqacc::REAL32);
  static const tqacc::CImage2D gray = RandomImage(tqacc::GRAY16);
  return tqacc::REAL32 == type ? real : gray;
}

void RunStats(benchmark::State& state, tqacc::PixelType type) {
  Engine();
  const tqacc::CImage2D& image = Image(type);
  tqacc::CImage2DModel model;
  tqacc::CI2DOperationManager manager("Default");
  (void)model.setImage(image, 0, 0).isError();
  model.setMaxThreads(1);
  manager.setImageModel(&model);
  double sum = 0.0;
  for (auto _ : state) {
    bool done = false;
    tqcore::CExpected<uint64_t> run = manager.forAllTiles()
                                          .scheduleAnalyzer("STATS", tqcore::CProperties(), 0)
                                          .onCompletion([&](const tqacc::CImage2DAsyncResult& r) {
                                            sum = tqcore::PGet<double>(r.propertiesAt(0), "Acc", 0.0);
                                            done = true;
                                          })
                                          .run();
    if (run.isError()) {
      state.SkipWithError(run.error().messageOnly());
      return;
    }
    while (!done) manager.monitor(0);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.sizeInBytes()));
}

// The handler alone on the whole image as one package, on the calling thread: the scan
// without the model's scheduling around it.
void RunStatsHandler(benchmark::State& state, tqacc::PixelType type) {
  Engine();
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  const tqacc::CImage2DAnalyzer::Handler handler = registry.itemByName("STATS")->handlerForImageType(type);
  tqacc::CImage2DAnalyzer::DataPackage package;
  package.imgInput = Image(type);
  for (auto _ : state) {
    package.properties = tqcore::CProperties();
    if (handler(package).isError()) state.SkipWithError("handler failed");
  }
  benchmark::DoNotOptimize(tqcore::PGet<double>(package.properties, "Acc", 0.0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(package.imgInput.sizeInBytes()));
}

// The anchor: every row summed with eight independent lanes, which the compiler vectorises.
template <typename T, typename A>
void RunVectorSum(benchmark::State& state, tqacc::PixelType type) {
  const tqacc::CImage2D& image = Image(type);
  tqacc::CImage2DReader reader(image);
  std::vector<const T*> rows(kSide);
  for (uint32_t y = 0; y < kSide; ++y) rows[y] = reinterpret_cast<const T*>(reader.scanlineAt(0, y).get());
  for (auto _ : state) {
    A lanes[8] = {};
    for (uint32_t y = 0; y < kSide; ++y) {
      const T* p = rows[y];
      for (uint32_t x = 0; x < kSide; x += 8)
        for (int j = 0; j < 8; ++j) lanes[j] += static_cast<A>(p[x + j]);
    }
    A total = 0;
    for (A lane : lanes) total += lane;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.sizeInBytes()));
}

int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (0 != spawned) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `gdalinfo -stats` on the image written as a GeoTIFF (from a raw ENVI file by gdal_translate);
// the statistics cache that gdalinfo leaves beside the file is removed before every run.
void RunGdalInfo(benchmark::State& state, tqacc::PixelType type) {
  if (!std::filesystem::exists("/usr/bin/gdalinfo")) {
    state.SkipWithError("gdalinfo missing (gdal-bin)");
    return;
  }
  const tqacc::CImage2D& image = Image(type);
  const std::string dir = std::filesystem::temp_directory_path() / ("tq_en_statistics_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string raw = dir + "/image.raw", tif = dir + "/image.tif";
  {
    std::ofstream out(raw, std::ios::binary);
    tqacc::CImage2DReader reader(image);
    const uint64_t rowBytes = uint64_t(kSide) * image.info().uDepthInBytes;
    for (uint32_t y = 0; y < kSide; ++y)
      out.write(reinterpret_cast<const char*>(reader.scanlineAt(0, y).get()), std::streamsize(rowBytes));
    std::ofstream hdr(dir + "/image.hdr");
    hdr << "ENVI\nsamples = " << kSide << "\nlines = " << kSide << "\nbands = 1\nheader offset = 0\n"
        << "file type = ENVI Standard\ndata type = " << (tqacc::REAL32 == type ? 4 : 12)
        << "\ninterleave = bsq\nbyte order = 0\n";
  }
  if (0 != Spawn({"/usr/bin/gdal_translate", "-of", "GTiff", raw, tif})) {
    state.SkipWithError("gdal_translate failed");
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove(tif + ".aux.xml");
    if (0 != Spawn({"/usr/bin/gdalinfo", "-stats", tif})) state.SkipWithError("gdalinfo failed");
  }
  std::filesystem::remove_all(dir);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.sizeInBytes()));
}

BENCHMARK_CAPTURE(RunStats, REAL32, tqacc::REAL32)->Unit(benchmark::kMillisecond)->UseRealTime();
void RunVectorSumREAL32(benchmark::State& state) { RunVectorSum<float, double>(state, tqacc::REAL32); }
void RunVectorSumGRAY16(benchmark::State& state) { RunVectorSum<uint16_t, uint64_t>(state, tqacc::GRAY16); }

BENCHMARK_CAPTURE(RunStatsHandler, REAL32, tqacc::REAL32)->Unit(benchmark::kMillisecond);
BENCHMARK(RunVectorSumREAL32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunGdalInfo, REAL32, tqacc::REAL32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunStats, GRAY16, tqacc::GRAY16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunStatsHandler, GRAY16, tqacc::GRAY16)->Unit(benchmark::kMillisecond);
BENCHMARK(RunVectorSumGRAY16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunGdalInfo, GRAY16, tqacc::GRAY16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
