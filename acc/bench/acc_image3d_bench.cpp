// Band stacks of 64 REAL32 layers of 512 x 512: band reads through CImage3DReader (whole rows,
// and spectral profiles of every layer at random pixels) beside plain loops over the same
// memory; packing and splitting per layout beside memcpy and a plain transpose; the planar
// export beside one write(2). Report ours / anchor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acc_bench_images.h"
#include "acc_image2d_reader.h"
#include "acc_image3d.h"
#include "acc_image3d_reader.h"
#include "core_properties.h"

namespace {

constexpr uint32_t kSide = 512;
constexpr uint64_t kLayers = 64;
constexpr uint64_t kProfiles = 4096;

const tqacc::CImage3D& Stack() {
  static const tqacc::CImage3D stack = [] {
    tqacc::CImage3D made;
    for (uint64_t z = 0; z < kLayers; ++z)
      made.imageAdd(tqaccbench::MakeImage(tqacc::REAL32, kSide, uint8_t(z), 3));
    return made;
  }();
  return stack;
}

// Layer base addresses (the layers are contiguous RAM images).
std::vector<const float*> Bases() {
  std::vector<const float*> bases;
  for (uint64_t z = 0; z < kLayers; ++z)
    bases.push_back(reinterpret_cast<const float*>(tqacc::CImage2DReader(Stack().imageAtLayer(z)).unsafeScanlineAt(0, 0)));
  return bases;
}

std::vector<std::pair<uint32_t, uint32_t>> Points() {
  std::minstd_rand generator(11);
  std::vector<std::pair<uint32_t, uint32_t>> points(kProfiles);
  for (auto& p : points) p = {uint32_t(generator() % kSide), uint32_t(generator() % kSide)};
  return points;
}

// The row sum every band read runs, on a local accumulator that no load can alias.
float RowSum(const float* row) {
  float sum = 0;
  for (uint64_t x = 0; x < kSide; ++x) sum += row[x];
  return sum;
}

// Keeps the value of a loop's accumulator, not its address: an accumulator whose address escapes
// is stored and reloaded around every call in the loop (the reader's out-of-line fallback), as
// no caller's own local accumulator is.
void Keep(float sum) { benchmark::DoNotOptimize(sum); }

void Bytes(benchmark::State& state, uint64_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

void BM_RowsReader(benchmark::State& state) {
  const tqacc::CImage3DReader reader(Stack());
  for (auto _ : state) {
    float sum = 0;
    for (uint64_t z = 0; z < kLayers; ++z)
      for (uint64_t y = 0; y < kSide; ++y) sum += RowSum(reinterpret_cast<const float*>(reader.unsafeScanlineAt(0, y, z)));
    Keep(sum);
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_RowsReader)->Unit(benchmark::kMillisecond);

// The same rows through the 2-D reader of each layer, which the 3-D reader delegates to.
void BM_RowsReader2D(benchmark::State& state) {
  for (auto _ : state) {
    float sum = 0;
    for (uint64_t z = 0; z < kLayers; ++z) {
      const tqacc::CImage2DReader reader(Stack().imageAtLayer(z));
      for (uint64_t y = 0; y < kSide; ++y) sum += RowSum(reinterpret_cast<const float*>(reader.unsafeScanlineAt(0, y)));
    }
    Keep(sum);
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_RowsReader2D)->Unit(benchmark::kMillisecond);

void BM_RowsPlainLoop(benchmark::State& state) {
  const std::vector<const float*> bases = Bases();
  for (auto _ : state) {
    float sum = 0;
    for (uint64_t z = 0; z < kLayers; ++z)
      for (uint64_t y = 0; y < kSide; ++y) sum += RowSum(bases[z] + y * kSide);
    Keep(sum);
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_RowsPlainLoop)->Unit(benchmark::kMillisecond);

void BM_ProfilesReader(benchmark::State& state) {
  const tqacc::CImage3DReader reader(Stack());
  const auto points = Points();
  for (auto _ : state) {
    float sum = 0;
    for (const auto& [x, y] : points)
      for (uint64_t z = 0; z < kLayers; ++z) sum += *reinterpret_cast<const float*>(reader.unsafeScanlineAt(x, y, z));
    Keep(sum);
  }
  Bytes(state, kProfiles * kLayers * 4);
}
BENCHMARK(BM_ProfilesReader)->Unit(benchmark::kMillisecond);

void BM_ProfilesPlainLoop(benchmark::State& state) {
  const std::vector<const float*> bases = Bases();
  const auto points = Points();
  for (auto _ : state) {
    float sum = 0;
    for (const auto& [x, y] : points)
      for (uint64_t z = 0; z < kLayers; ++z) sum += bases[z][uint64_t(y) * kSide + x];
    Keep(sum);
  }
  Bytes(state, kProfiles * kLayers * 4);
}
BENCHMARK(BM_ProfilesPlainLoop)->Unit(benchmark::kMillisecond);

void BM_Pack(benchmark::State& state) {
  const auto layout = static_cast<tqacc::MultiLayerLayout>(state.range(0));
  for (auto _ : state) {
    auto packed = tqacc::CImage3D::ExportToLayeredImage2D(Stack(), "", layout);
    benchmark::DoNotOptimize(packed.get());
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_Pack)->Arg(tqacc::BIL)->Arg(tqacc::BIP)->Arg(tqacc::BSQ)->Unit(benchmark::kMillisecond);

void BM_Split(benchmark::State& state) {
  const auto layout = static_cast<tqacc::MultiLayerLayout>(state.range(0));
  const tqacc::CImage2D packed = tqacc::CImage3D::ExportToLayeredImage2D(Stack(), "", layout).get();
  for (auto _ : state) {
    auto stack = tqacc::CImage3D::CreateFromLayeredImage2D(packed);
    benchmark::DoNotOptimize(stack.get());
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_Split)->Arg(tqacc::BIL)->Arg(tqacc::BIP)->Arg(tqacc::BSQ)->Unit(benchmark::kMillisecond);

// Anchors: every layer copied into one new block (BSQ), and the pixel-interleaving transpose.
void BM_MemcpyAnchor(benchmark::State& state) {
  const std::vector<const float*> bases = Bases();
  const uint64_t plane = uint64_t(kSide) * kSide;
  for (auto _ : state) {
    std::vector<float> out(kLayers * plane);
    for (uint64_t z = 0; z < kLayers; ++z) std::memcpy(out.data() + z * plane, bases[z], plane * 4);
    benchmark::DoNotOptimize(out.data());
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_MemcpyAnchor)->Unit(benchmark::kMillisecond);

void BM_TransposeAnchor(benchmark::State& state) {
  const std::vector<const float*> bases = Bases();
  const uint64_t plane = uint64_t(kSide) * kSide;
  for (auto _ : state) {
    std::vector<float> out(kLayers * plane);
    for (uint64_t i = 0; i < plane; ++i)
      for (uint64_t z = 0; z < kLayers; ++z) out[i * kLayers + z] = bases[z][i];
    benchmark::DoNotOptimize(out.data());
  }
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_TransposeAnchor)->Unit(benchmark::kMillisecond);

std::string BenchFile(const char* name) {
  return std::string("/tmp/tq_image3d_bench_") + std::to_string(::getpid()) + name;
}

void BM_ExportToPlanar(benchmark::State& state) {
  const std::string path = BenchFile(".raw");
  const tqcore::CProperties none;
  for (auto _ : state) {
    ::unlink(path.c_str());
    auto done = tqacc::CImage3D::ExportToPlanar(Stack(), path, none);
    benchmark::DoNotOptimize(done.get());
  }
  ::unlink(path.c_str());
  Bytes(state, kLayers * kSide * kSide * 4);
}
BENCHMARK(BM_ExportToPlanar)->Unit(benchmark::kMillisecond);

void BM_WriteAnchor(benchmark::State& state) {
  const std::string path = BenchFile(".write");
  const std::vector<const float*> bases = Bases();
  const uint64_t plane = uint64_t(kSide) * kSide * 4;
  // One block holding the cube, written with one write(2).
  std::vector<char> block(kLayers * plane);
  for (uint64_t z = 0; z < kLayers; ++z) std::memcpy(block.data() + z * plane, bases[z], plane);
  for (auto _ : state) {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    benchmark::DoNotOptimize(::write(fd, block.data(), block.size()));
    ::close(fd);
  }
  ::unlink(path.c_str());
  Bytes(state, kLayers * plane);
}
BENCHMARK(BM_WriteAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
