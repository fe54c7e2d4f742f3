// Merging two 2048 x 2048 float32 files side by side through the merger beside the plain
// HDF5 path: two H5Dread, a row-wise memcpy into the joined raster and one H5Dwrite.
#include <benchmark/benchmark.h>
#include <hdf5.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_hd_merger.h"
#include "acc_service_engine_loader.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"

namespace {

namespace fs = std::filesystem;
constexpr hsize_t kSide = 2048;

// A file with one float32 dataset "IMG" of kSide rows and width columns.
void WriteImage(const std::string& path, hsize_t width, const float* values) {
  const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hsize_t dims[2] = {kSide, width};
  const hid_t space = H5Screate_simple(2, dims, nullptr);
  const hid_t d = H5Dcreate2(f, "IMG", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
  H5Dclose(d);
  H5Sclose(space);
  H5Fclose(f);
}

struct SMergeSetup {
  std::string folder;
  std::string a, b, out;
  std::unique_ptr<tqacc::CCSEngineLoader> loader;

  SMergeSetup() {
    folder = (fs::temp_directory_path() / ("tq_io_h5_merge_bench_" + std::to_string(::getpid()))).string();
    fs::create_directories(folder + "/plugins/iofilters");
    fs::copy_file(TQ_IO_H5_PLUGIN, folder + "/plugins/iofilters/tq_orvantis_io_h5.so");
    a = folder + "/a.h5";
    b = folder + "/b.h5";
    out = folder + "/out.h5";
    std::vector<float> values(kSide * kSide);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i % 1000) * 0.25f;
    for (const std::string& path : {a, b}) WriteImage(path, kSide, values.data());
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    configuration.set<std::string>("system.plugins", folder + "/plugins");
    loader = std::make_unique<tqacc::CCSEngineLoader>();
    loader->scanSystemDefaultPaths({}, {});
  }
  ~SMergeSetup() {
    (void)loader->unloadAllEngines().isError();
    loader.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

SMergeSetup& MergeSetup() {
  static SMergeSetup setup;
  return setup;
}

void BM_Merger(benchmark::State& state) {
  SMergeSetup& s = MergeSetup();
  tqcore::CProperties properties;
  (void)tqcore::PSet<std::string>(properties, "filename", s.out);
  for (auto _ : state) {
    tqacc::CHDMerger merger;
    auto merged = merger({s.a, s.b}, tqacc::CHDMerger::HORIZONTAL, properties, nullptr);
    if (merged.isError()) state.SkipWithError(merged.error().messageOnly());
  }
}
BENCHMARK(BM_Merger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainHdf5Merge(benchmark::State& state) {
  SMergeSetup& s = MergeSetup();
  std::vector<float> left(kSide * kSide), right(kSide * kSide);
  for (auto _ : state) {
    std::vector<float> joined(kSide * kSide * 2);
    for (auto [path, target] : {std::pair{&s.a, &left}, std::pair{&s.b, &right}}) {
      const hid_t f = H5Fopen(path->c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
      const hid_t d = H5Dopen2(f, "IMG", H5P_DEFAULT);
      H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, target->data());
      H5Dclose(d);
      H5Fclose(f);
    }
    for (hsize_t y = 0; y < kSide; ++y) {
      std::memcpy(&joined[y * 2 * kSide], &left[y * kSide], kSide * sizeof(float));
      std::memcpy(&joined[y * 2 * kSide + kSide], &right[y * kSide], kSide * sizeof(float));
    }
    WriteImage(s.out + ".plain", 2 * kSide, joined.data());
  }
}
BENCHMARK(BM_PlainHdf5Merge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
