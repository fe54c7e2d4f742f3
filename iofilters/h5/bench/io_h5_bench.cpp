// Dataset reads through the plug-in's node converter beside H5Dread of the same data: a
// 4096 x 4096 float32 band and a [512][512][200] uint16 cube read whole, and a spectral profile
// and one band of the cube (the converter reads whole datasets; H5Dread reads the hyperslab).
// The plug-in is loaded by the engine loader from a temporary plug-in tree.
#include <benchmark/benchmark.h>
#include <hdf5.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_hd_node_converter_ref.h"
#include "acc_image2d_reader.h"
#include "acc_service_engine_loader.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr hsize_t kBand = 4096;
constexpr hsize_t kCube[3] = {512, 512, 200};

// The files and the loaded plug-in, made once per process.
struct SSetup {
  std::string folder;
  std::string file;
  std::unique_ptr<tqacc::CCSEngineLoader> loader;

  SSetup() {
    folder = (fs::temp_directory_path() / ("tq_io_h5_bench_" + std::to_string(::getpid()))).string();
    fs::create_directories(folder + "/plugins/iofilters");
    fs::copy_file(TQ_IO_H5_PLUGIN, folder + "/plugins/iofilters/tq_orvantis_io_h5.so");
    file = folder + "/bench.h5";
    const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    {
      const hsize_t dims[2] = {kBand, kBand};
      std::vector<float> values(kBand * kBand);
      for (size_t i = 0; i < values.size(); ++i) values[i] = float(i % 1000) * 0.5f;
      write(f, "band", H5T_NATIVE_FLOAT, 2, dims, values.data());
    }
    {
      std::vector<uint16_t> values(kCube[0] * kCube[1] * kCube[2]);
      for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(i % 4000);
      write(f, "cube", H5T_NATIVE_UINT16, 3, kCube, values.data());
    }
    H5Fclose(f);
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    configuration.set<std::string>("system.plugins", folder + "/plugins");
    loader = std::make_unique<tqacc::CCSEngineLoader>();
    loader->scanSystemDefaultPaths({}, {});
  }
  ~SSetup() {
    (void)loader->unloadAllEngines().isError();
    loader.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static void write(hid_t f, const char* name, hid_t type, int rank, const hsize_t* dims, const void* data) {
    const hid_t space = H5Screate_simple(rank, dims, nullptr);
    const hid_t d = H5Dcreate2(f, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
    H5Dclose(d);
    H5Sclose(space);
  }
};

SSetup& Setup() {
  static SSetup setup;
  return setup;
}

// The converter path: a new converter per read, the image in memory.
tqacc::CImage2D Convert(const char* dataset) {
  tqacc::CHDNodeConverterRef converter =
      tqacc::CHDNodeConverterRef::Create(Setup().file.c_str(), nullptr, tqcore::CProperties());
  if (converter.convert(dataset, nullptr, nullptr).isError()) return tqacc::CImage2D();
  auto exp = converter.imageOf(dataset, nullptr);
  return exp.isError() ? tqacc::CImage2D() : exp.get();
}

// H5Dread of a hyperslab (the whole dataset when count is null) into out.
void Read(const char* dataset, hid_t type, const hsize_t* start, const hsize_t* count, void* out) {
  const hid_t f = H5Fopen(Setup().file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  const hid_t d = H5Dopen2(f, dataset, H5P_DEFAULT);
  hid_t memSpace = H5S_ALL, fileSpace = H5S_ALL;
  if (nullptr != count) {
    fileSpace = H5Dget_space(d);
    H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    memSpace = H5Screate_simple(3, count, nullptr);
  }
  H5Dread(d, type, memSpace, fileSpace, H5P_DEFAULT, out);
  if (nullptr != count) {
    H5Sclose(memSpace);
    H5Sclose(fileSpace);
  }
  H5Dclose(d);
  H5Fclose(f);
}

void BM_BandConverter(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(Convert("band").widthInPixel());
  state.SetBytesProcessed(int64_t(state.iterations()) * kBand * kBand * 4);
}
void BM_BandH5Dread(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<float> out(kBand * kBand);
  for (auto _ : state) {
    Read("band", H5T_NATIVE_FLOAT, nullptr, nullptr, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBand * kBand * 4);
}
// The anchors again, into memory allocated afresh per read as the converter's new image is.
void BM_BandH5DreadFresh(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    std::unique_ptr<float[]> out(new float[kBand * kBand]);
    Read("band", H5T_NATIVE_FLOAT, nullptr, nullptr, out.get());
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBand * kBand * 4);
}
void BM_CubeH5DreadFresh(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    std::unique_ptr<uint16_t[]> out(new uint16_t[kCube[0] * kCube[1] * kCube[2]]);
    Read("cube", H5T_NATIVE_UINT16, nullptr, nullptr, out.get());
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kCube[0] * kCube[1] * kCube[2] * 2);
}

void BM_CubeConverter(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(Convert("cube").widthInPixel());
  state.SetBytesProcessed(int64_t(state.iterations()) * kCube[0] * kCube[1] * kCube[2] * 2);
}
void BM_CubeH5Dread(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<uint16_t> out(kCube[0] * kCube[1] * kCube[2]);
  for (auto _ : state) {
    Read("cube", H5T_NATIVE_UINT16, nullptr, nullptr, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kCube[0] * kCube[1] * kCube[2] * 2);
}

// One pixel's 200 values: the converter reads the cube, then the pixel is taken from the image.
void BM_ProfileConverter(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<uint16_t> profile(kCube[2]);
  for (auto _ : state) {
    tqacc::CImage2D image = Convert("cube");
    tqacc::CImage2DReader reader(image);
    auto line = reader.scanlineAt(100, 200);
    if (!line.isError()) std::memcpy(profile.data(), line.get(), profile.size() * 2);
    benchmark::DoNotOptimize(profile.data());
  }
}
void BM_ProfileH5Dread(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<uint16_t> profile(kCube[2]);
  const hsize_t start[3] = {200, 100, 0}, count[3] = {1, 1, kCube[2]};
  for (auto _ : state) {
    Read("cube", H5T_NATIVE_UINT16, start, count, profile.data());
    benchmark::DoNotOptimize(profile.data());
  }
}
// Band 57 of the cube: the converter reads the cube, then the band's samples are gathered.
void BM_CubeBandConverter(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<uint16_t> band(kCube[0] * kCube[1]);
  for (auto _ : state) {
    tqacc::CImage2D image = Convert("cube");
    tqacc::CImage2DReader reader(image);
    for (uint64_t y = 0; y < kCube[0]; ++y) {
      auto line = reader.scanlineAt(0, y);
      if (line.isError()) break;
      const auto* row = reinterpret_cast<const uint16_t*>(line.get());
      for (uint64_t x = 0; x < kCube[1]; ++x) band[y * kCube[1] + x] = row[x * kCube[2] + 57];
    }
    benchmark::DoNotOptimize(band.data());
  }
}
void BM_CubeBandH5Dread(benchmark::State& state) {
  Setup();  // files and plug-in made outside the timed loop
  std::vector<uint16_t> band(kCube[0] * kCube[1]);
  const hsize_t start[3] = {0, 0, 57}, count[3] = {kCube[0], kCube[1], 1};
  for (auto _ : state) {
    Read("cube", H5T_NATIVE_UINT16, start, count, band.data());
    benchmark::DoNotOptimize(band.data());
  }
}

BENCHMARK(BM_BandConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandH5Dread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandH5DreadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeH5Dread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeH5DreadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileH5Dread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeBandConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeBandH5Dread)->Unit(benchmark::kMillisecond);

}  // namespace
