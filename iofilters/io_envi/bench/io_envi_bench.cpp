// Loader and saver of a 512 x 512 x 200 uint16 BSQ cube (100 MiB) beside memcpy of the same
// bytes: out of a mapped raster file into memory (the load's anchor) and out of memory into a
// new mapped file (the save's anchor). Report ours / anchor per pair.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "acc_image2d.h"
#include "core_properties.h"
#include "io_envi_common.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 512, kHeight = 512, kBands = 200;
constexpr uint64_t kBytes = uint64_t(kWidth) * kHeight * kBands * 2;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / "tq_io_envi_bench_XXXXXX").string();
    if (nullptr == mkdtemp(f.data())) std::abort();
    return f;
  }();
  return folder;
}

// The cube written once per run: raster and header.
const std::string& CubeFile() {
  static const std::string path = [] {
    const std::string p = Folder() + "/cube.bsq";
    std::unique_ptr<uint16_t[]> samples(new uint16_t[kBytes / 2]);
    for (uint64_t i = 0; i < kBytes / 2; ++i) samples[i] = uint16_t(i * 7);
    FILE* raster = std::fopen(p.c_str(), "wb");
    if (nullptr == raster || 1 != std::fwrite(samples.get(), kBytes, 1, raster)) std::abort();
    std::fclose(raster);
    FILE* header = std::fopen((Folder() + "/cube.hdr").c_str(), "w");
    if (nullptr == header) std::abort();
    std::fprintf(header, "ENVI\nsamples = %u\nlines = %u\nbands = %u\ndata type = 12\ninterleave = bsq\n", kWidth,
                 kHeight, kBands);
    std::fclose(header);
    return p;
  }();
  return path;
}

void BM_LoadCube(benchmark::State& state) {
  const std::string& path = CubeFile();
  for (auto _ : state) {
    auto exp = tqioenviex::TqENVI_LoadImage(path.c_str());
    if (exp.isError()) {
      state.SkipWithError(exp.error().messageOnly());
      return;
    }
    tqacc::CImage2D image = exp.get();
    benchmark::DoNotOptimize(image);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(BM_LoadCube)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor of the load: map the raster, copy its bytes into fresh memory.
void BM_MemcpyFromMappedFile(benchmark::State& state) {
  const std::string& path = CubeFile();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    void* map = ::mmap(nullptr, kBytes, PROT_READ, MAP_SHARED, fd, 0);
    std::unique_ptr<unsigned char[]> out(new unsigned char[kBytes]);
    std::memcpy(out.get(), map, kBytes);
    benchmark::DoNotOptimize(out.get());
    ::munmap(map, kBytes);
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyFromMappedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveCube(benchmark::State& state) {
  auto exp = tqioenviex::TqENVI_LoadImage(CubeFile().c_str());
  if (exp.isError()) {
    state.SkipWithError(exp.error().messageOnly());
    return;
  }
  const tqacc::CImage2D image = exp.get();
  const std::string out = Folder() + "/saved.bsq";
  const tqcore::CProperties none;
  for (auto _ : state) {
    auto saved = tqioenviex::TqENVI_SaveImage(out.c_str(), image, none);
    if (saved.isError()) {
      state.SkipWithError(saved.error().messageOnly());
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(BM_SaveCube)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor of the save: a new file of the raster's size, mapped, the bytes copied in.
void BM_MemcpyIntoNewMappedFile(benchmark::State& state) {
  std::unique_ptr<unsigned char[]> in(new unsigned char[kBytes]);
  for (uint64_t i = 0; i < kBytes; ++i) in[i] = static_cast<unsigned char>(i * 13);
  const std::string out = Folder() + "/anchor.raw";
  for (auto _ : state) {
    ::unlink(out.c_str());
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || 0 != ::ftruncate(fd, off_t(kBytes))) {
      state.SkipWithError("could not create the anchor file");
      return;
    }
    void* map = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memcpy(map, in.get(), kBytes);
    ::munmap(map, kBytes);
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyIntoNewMappedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
