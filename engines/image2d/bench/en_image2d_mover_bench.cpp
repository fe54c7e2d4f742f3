// The whole-pixel operators and the mean filter through the registry: circular shift and the
// top-bottom flip on 8192 x 8192 REAL32, the left-right flip (which takes no REAL32) on GRAY16
// and RGB24, each beside memcpy of the same bytes; the 3 x 3 mean filter on 4096 x 4096 REAL32
// beside a plain loop of the same rule. numpy's roll / fliplr / flipud are timed by
// en_image2d_mover.py. Report ours / anchor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "math_vec_inlines.h"

namespace {

using tqacc::CImage2D;
using tqcore::CExpected;
using Shift = CExpected<bool>(const CImage2D&, CImage2D&, const tqmath::Vec<int64_t, 2>&);
using Flip = CExpected<uint64_t>(const CImage2D&, CImage2D&);
using Filter = CExpected<bool>(const CImage2D&, const tqcore::CProperties&, CImage2D&);

constexpr uint32_t kSIDE = 8192;
constexpr uint32_t kFILTER_SIDE = 4096;

CImage2D Filled(uint32_t n, tqacc::PixelType type) {
  CImage2D::Info info;
  info.szWidthInPixel = info.szHeightInPixel = n;
  info.type = type;
  CImage2D image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = uint64_t(n) * image.depthInBytes();
  for (uint32_t y = 0; y < n; ++y) {
    unsigned char* row = writer.scanlineAt(0, y).get();
    for (uint64_t i = 0; i < rowBytes; ++i) row[i] = static_cast<unsigned char>((i * 7 + y) % 251);
  }
  return image;
}

struct SSetUp {
  tqacc::CCSEngineLoader loader;
  SSetUp() {
    auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    if (!fsr.contains("IMAGE2D::FLIP_UD") &&
        (loader.isValidEngine(TQ_EN_IMAGE2D_PLUGIN).isError() || loader.loadEngine(TQ_EN_IMAGE2D_PLUGIN).isError()))
      std::fprintf(stderr, "plug-in not loaded\n");
  }
  template <typename Sig>
  std::function<Sig> op(const char* name) {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<Sig>>(
        name, tqcore::CCoreTrace::Empty());
  }
};
SSetUp& SetUp() {
  static SSetUp s;
  return s;
}

void BM_CircularShiftReal32(benchmark::State& state) {
  auto shift = SetUp().op<Shift>("IMAGE2D::CIRCULAR_SHIFT");
  const CImage2D in = Filled(kSIDE, tqacc::REAL32);
  CImage2D out = Filled(kSIDE, tqacc::REAL32);
  for (auto _ : state) benchmark::DoNotOptimize(shift(in, out, tqmath::Vec<int64_t, 2>{1234, -567}).isError());
}

template <tqacc::PixelType kType, bool kLeftRight>
void BM_Flip(benchmark::State& state) {
  auto flip = SetUp().op<Flip>(kLeftRight ? "IMAGE2D::FLIP_LR" : "IMAGE2D::FLIP_UD");
  const CImage2D in = Filled(kSIDE, kType);
  CImage2D out = Filled(kSIDE, kType);
  for (auto _ : state) benchmark::DoNotOptimize(flip(in, out).isError());
}

// memcpy of an image's bytes into an existing buffer: the floor of any whole-image move.
void BM_MemcpyBytes(benchmark::State& state) {
  const size_t bytes = size_t(kSIDE) * kSIDE * size_t(state.range(0));
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
}

void BM_MeanFilter3x3(benchmark::State& state) {
  auto filter = SetUp().op<Filter>("IMAGE2D::MEAN_FILTER");
  const CImage2D in = Filled(kFILTER_SIDE, tqacc::REAL32);
  const tqcore::CProperties defaults;
  for (auto _ : state) {
    CImage2D out = Filled(1, tqacc::REAL32);
    benchmark::DoNotOptimize(filter(in, defaults, out).isError());
  }
}

// The same rule over a packed copy: copy, then per window the float sum in window order of the
// finite pixels whose truncation is not 0 (the no-data value), written at (c + 1, r + 1).
void BM_MeanFilter3x3PlainLoop(benchmark::State& state) {
  const uint64_t n = kFILTER_SIDE;
  std::vector<float> in(n * n);
  for (uint64_t i = 0; i < n * n; ++i) in[i] = static_cast<float>((i * 7) % 251);
  for (auto _ : state) {
    std::vector<float> out(in);
    for (uint64_t r = 0; r + 3 <= n; ++r)
      for (uint64_t c = 0; c + 3 <= n; ++c) {
        float sum = 0.0f;
        uint32_t k = 0;
        for (uint64_t g = 0; g < 3; ++g)
          for (uint64_t j = 0; j < 3; ++j) {
            const float v = in[(r + g) * n + c + j];
            if (!std::isfinite(v) || (v > -1.0f && v < 1.0f)) continue;  // truncates to 0
            sum += v;
            ++k;
          }
        out[(r + 1) * n + c + 1] = sum / static_cast<float>(k);
      }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_CircularShiftReal32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flip<tqacc::REAL32, false>)->Name("BM_FlipUDReal32")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flip<tqacc::GRAY16, true>)->Name("BM_FlipLRGray16")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flip<tqacc::RGB24, true>)->Name("BM_FlipLRRgb24")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyBytes)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeanFilter3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeanFilter3x3PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
