// The histogram pass of "HISTOGRAM" on one thread over a 4096 x 4096 REAL32 image (4096 bins,
// the image's range), beside a vectorised sum over the same memory (the memory-bound floor)
// and beside `gdalinfo -stats -hist` on the same raster written as a GeoTIFF. Ratios (ours /
// anchor) are what to compare.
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
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "en_histogram.h"

extern char** environ;

namespace {

constexpr uint32_t kSide = 4096;
constexpr int32_t kBins = 4096;
constexpr float kLow = -1000.0f, kHigh = 1000.0f;

const tqacc::CImage2D& Image() {
  static const tqacc::CImage2D image = [] {
    tqacc::CImage2D::Info info;
    info.szWidthInPixel = kSide;
    info.szHeightInPixel = kSide;
    info.type = tqacc::REAL32;
    tqacc::CImage2D made = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> real(kLow, kHigh);
    tqacc::CImage2DWriter writer(made);
    for (uint32_t y = 0; y < kSide; ++y) {
      float* row = reinterpret_cast<float*>(writer.scanlineAt(0, y).get());
      for (uint32_t x = 0; x < kSide; ++x) row[x] = real(rng);
    }
    return made;
  }();
  return image;
}

// The REAL32 handler on the whole image as one package, on the calling thread.
void HistogramPass(benchmark::State& state) {
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(4 * kBins, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter(buffer).nopWrite(4 * kBins);
  tqacc::CImage2DAnalyzer::DataPackage package;
  package.imgInput = Image();
  package.buffer = buffer;
  for (auto _ : state) {
    package.properties = tqcore::CProperties();
    (void)tqcore::PSet<float>(package.properties, "Min", kLow).isError();
    (void)tqcore::PSet<float>(package.properties, "Max", kHigh).isError();
    (void)tqcore::PSet<int32_t>(package.properties, "NBins", kBins).isError();
    if (tq_en_histogram::CImage2DHandlers::REAL4(package).isError()) state.SkipWithError("handler failed");
  }
  benchmark::DoNotOptimize(tqcore::PGet<int32_t>(package.properties, "NPx", 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().sizeInBytes()));
}

// The anchor: every row summed with eight independent lanes, which the compiler vectorises.
void VectorSum(benchmark::State& state) {
  tqacc::CImage2DReader reader(Image());
  std::vector<const float*> rows(kSide);
  for (uint32_t y = 0; y < kSide; ++y) rows[y] = reinterpret_cast<const float*>(reader.scanlineAt(0, y).get());
  for (auto _ : state) {
    double lanes[8] = {};
    for (uint32_t y = 0; y < kSide; ++y) {
      const float* p = rows[y];
      for (uint32_t x = 0; x < kSide; x += 8)
        for (int j = 0; j < 8; ++j) lanes[j] += static_cast<double>(p[x + j]);
    }
    double total = 0;
    for (double lane : lanes) total += lane;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().sizeInBytes()));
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

// `gdalinfo -stats -hist` on the image written as a GeoTIFF (from a raw ENVI file by
// gdal_translate); the statistics cache that gdalinfo leaves beside the file is removed before
// every run.
void GdalInfoHist(benchmark::State& state) {
  if (!std::filesystem::exists("/usr/bin/gdalinfo")) {
    state.SkipWithError("gdalinfo missing (gdal-bin)");
    return;
  }
  const std::string dir = std::filesystem::temp_directory_path() / ("tq_en_histogram_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string raw = dir + "/image.raw", tif = dir + "/image.tif";
  {
    std::ofstream out(raw, std::ios::binary);
    tqacc::CImage2DReader reader(Image());
    for (uint32_t y = 0; y < kSide; ++y)
      out.write(reinterpret_cast<const char*>(reader.scanlineAt(0, y).get()), std::streamsize(4 * kSide));
    std::ofstream hdr(dir + "/image.hdr");
    hdr << "ENVI\nsamples = " << kSide << "\nlines = " << kSide << "\nbands = 1\nheader offset = 0\n"
        << "file type = ENVI Standard\ndata type = 4\ninterleave = bsq\nbyte order = 0\n";
  }
  if (0 != Spawn({"/usr/bin/gdal_translate", "-of", "GTiff", raw, tif})) {
    state.SkipWithError("gdal_translate failed");
    std::filesystem::remove_all(dir);
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove(tif + ".aux.xml");
    if (0 != Spawn({"/usr/bin/gdalinfo", "-stats", "-hist", tif})) state.SkipWithError("gdalinfo failed");
  }
  std::filesystem::remove_all(dir);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Image().sizeInBytes()));
}

BENCHMARK(HistogramPass)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorSum)->Unit(benchmark::kMillisecond);
BENCHMARK(GdalInfoHist)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
