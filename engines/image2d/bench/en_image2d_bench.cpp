// The image-2D engine's file tools and checks on an 8192 x 8192 REAL32 image, each beside its
// anchor in the same run: the raster write and read beside write(2)/read(2) of the same bytes,
// the validity check beside a plain std::isfinite loop (numpy's isfinite().all() is timed by
// en_image2d_isfinite.py on the same size), and the plane extraction beside memcpy of the plane.
// Report ours / anchor. TQ_EN_IMAGE2D_BENCH_SIDE overrides the side (e.g. 2048 for a quick run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace {

using tqacc::CImage2D;
using tqcore::CExpected;

uint32_t Side() {
  const char* text = std::getenv("TQ_EN_IMAGE2D_BENCH_SIDE");
  const long side = text ? std::atol(text) : 0;
  return side > 0 ? uint32_t(side) : 8192u;
}

struct SSetup {
  tqacc::CCSEngineLoader loader;
  CImage2D image;  // REAL32, finite values
  CImage2D cube;   // LYNF32, two planes, "dimensions" [2]
  std::string folder;
  SSetup() {
    const bool loaded =
        !loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() && !loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError();
    if (!loaded) std::fprintf(stderr, "plug-in not loaded\n");
    const uint32_t n = Side();
    CImage2D::Info info;
    info.szWidthInPixel = n;
    info.szHeightInPixel = n;
    info.type = tqacc::REAL32;
    image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
    tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(image);
    for (uint32_t y = 0; y < n; ++y) {
      tqacc::SPixelF32* row = writer.scanlineAt(0, y).get();
      for (uint32_t x = 0; x < n; ++x) row[x].f4Px = float(x ^ y) * 0.5f;
    }
    cube = tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(n, n, 2, tqacc::LYNF32), tqcore::CCoreTrace::Empty(),
                                               __LINE__)
               .get();
    std::memset(tqacc::CImage2DPixelWriter<tqacc::SPixelF32>(cube).scanlineAt(0, 0).get(), 1,
                uint64_t(n) * n * 2 * sizeof(float));
    (void)tqcore::PSet(cube.properties(), "dimensions", std::vector<uint64_t>{2}).isError();
    folder = (std::filesystem::temp_directory_path() / ("tq_en_image2d_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
  }
  ~SSetup() { std::filesystem::remove_all(folder); }
  template <typename Sig>
  std::function<Sig> op(const char* name) {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<Sig>>(
        name, tqcore::CCoreTrace::Empty());
  }
  uint64_t bytes() const { return image.sizeInBytes(); }
  const float* pixels() const {
    return &tqacc::CImage2DPixelReader<tqacc::SPixelF32>(image).scanlineAt(0, 0).get()->f4Px;
  }
};

SSetup& Setup() {
  static SSetup setup;
  return setup;
}

void BM_ToBinaryFile(benchmark::State& state) {
  auto write = Setup().op<CExpected<bool>(const CImage2D&, const std::string&)>("IMAGE2D::TO_BINARY_FILE");
  const std::string file = Setup().folder + "/ours.raw";
  for (auto _ : state) benchmark::DoNotOptimize(write(Setup().image, file).get());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_Write2Anchor(benchmark::State& state) {
  const std::string file = Setup().folder + "/anchor.raw";
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* p = reinterpret_cast<const char*>(Setup().pixels());
    uint64_t left = Setup().bytes();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= uint64_t(n);
    }
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_FromBinaryFile(benchmark::State& state) {
  auto write = Setup().op<CExpected<bool>(const CImage2D&, const std::string&)>("IMAGE2D::TO_BINARY_FILE");
  auto read = Setup().op<CExpected<bool>(const std::string&, CImage2D&)>("IMAGE2D::FROM_BINARY_FILE");
  const std::string file = Setup().folder + "/read.raw";
  (void)write(Setup().image, file).get();
  CImage2D target = tqacc::CImage2DCreator::CreateInRAM(Setup().image.info(), tqcore::CCoreTrace::Empty(), __LINE__).get();
  for (auto _ : state) benchmark::DoNotOptimize(read(file, target).get());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_Read2Anchor(benchmark::State& state) {
  auto write = Setup().op<CExpected<bool>(const CImage2D&, const std::string&)>("IMAGE2D::TO_BINARY_FILE");
  const std::string file = Setup().folder + "/read.raw";
  (void)write(Setup().image, file).get();
  std::unique_ptr<char[]> buffer(new char[Setup().bytes()]);
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    char* p = buffer.get();
    uint64_t left = Setup().bytes();
    while (left > 0) {
      const ssize_t n = ::read(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= uint64_t(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_Validity(benchmark::State& state) {
  auto check = Setup().op<CExpected<bool>(const CImage2D&)>("IMAGE2D::VALIDITY");
  for (auto _ : state) benchmark::DoNotOptimize(check(Setup().image).get());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_IsFiniteAnchor(benchmark::State& state) {
  const float* p = Setup().pixels();
  const uint64_t n = Setup().bytes() / sizeof(float);
  for (auto _ : state) {
    bool all = true;
    for (uint64_t i = 0; i < n; ++i) all &= std::isfinite(p[i]);
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_PlaneExtraction(benchmark::State& state) {
  auto plane = Setup().op<CExpected<CImage2D>(const CImage2D&, const std::vector<uint64_t>&, const std::string&)>(
      "IMAGE2D::CIMAGEND2CIMAGE2DBSQ");
  const std::vector<uint64_t> second = {1};
  for (auto _ : state) benchmark::DoNotOptimize(plane(Setup().cube, second, "").get());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Setup().bytes()));
}

void BM_MemcpyAnchor(benchmark::State& state) {
  const uint64_t n = Setup().bytes();
  const char* source = reinterpret_cast<const char*>(
      tqacc::CImage2DPixelReader<tqacc::SPixelF32>(Setup().cube).scanlineAt(0, 0).get()) + n;
  for (auto _ : state) {
    // A new destination each time, as the operation creates its output.
    std::unique_ptr<char[]> out(new char[n]);
    std::memcpy(out.get(), source, n);
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

BENCHMARK(BM_ToBinaryFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write2Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FromBinaryFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read2Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Validity)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsFiniteAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaneExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
