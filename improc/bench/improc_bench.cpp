// The library's hot kernels beside plain C++ loops over the same data: bilinear values of 10^6
// points of a 4096 x 4096 REAL32 image, a 1024 -> 2048 GRAY16 upscale, the Sobel derivative and
// the difference of 4096 x 4096 REAL32 images. After the run the ratios ours / plain loop are
// printed. Also the covariance of a 512 x 512 matrix and the low-pass filter of a 2048 x 2048
// image, each beside the same computation in plain loops (improc_filter_numpy.py times numpy and
// scipy on data of the same sizes).
// "--dump=<folder>" writes the bilinear image (image.f32, 4096 x 4096) and points (points.f64,
// x y pairs) there for improc_bilinear_scipy.py, which times scipy on the same points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_buffer.h"
#include "core_console.h"
#include "improc_image.h"
#include "improc_point_interpolator2d_bilinear.h"

namespace {

constexpr uint32_t kSIDE = 4096;
constexpr uint32_t kPOINTS = 1000000;
constexpr uint32_t kUPSIDE = 1024;

// A quiet console: the image functions print a trace line per call.
class CQuietConsole : public tqcore::CConsole {
 public:
  void out(const char*) override {}
  void err(const char*) override {}
  void flushOut() override {}
  void flushErr() override {}
};

uint64_t gSeed = 88172645463325252ull;
uint64_t Next() {
  gSeed ^= gSeed << 13;
  gSeed ^= gSeed >> 7;
  gSeed ^= gSeed << 17;
  return gSeed;
}
double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

template <typename P, typename Fill>
tqacc::CImage2D MakeImage(uint32_t side, tqacc::PixelType type, Fill&& fill) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = side;
  ii.szHeightInPixel = side;
  ii.type = type;
  auto exp = tqacc::CImage2D::Create(ii, tqacc::CImage2DOptions());
  tqacc::CImage2D image = exp.get();
  tqacc::CImage2DPixelWriter<P> writer(image);
  for (uint32_t y = 0; y < side; ++y) {
    auto row = writer.scanlineAt(0, y);
    P* p = row.get();
    for (uint32_t x = 0; x < side; ++x) fill(p[x]);
  }
  return image;
}

struct SData {
  tqacc::CImage2D real;      // kSIDE^2 REAL32
  std::vector<float> plain;  // the same pixels
  std::vector<double> points;
  tqacc::CImage2D gray;      // kUPSIDE^2 GRAY16
  std::vector<uint16_t> grayPlain;
};

const SData& Data() {
  static const SData data = [] {
    SData d;
    d.real = MakeImage<tqacc::SPixelF32>(kSIDE, tqacc::REAL32, [](tqacc::SPixelF32& p) { p.f4Px = float(Unit() * 1000.0); });
    tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(d.real);
    for (uint32_t y = 0; y < kSIDE; ++y) {
      auto row = reader.scanlineAt(0, y);
      for (uint32_t x = 0; x < kSIDE; ++x) d.plain.push_back(row.get()[x].f4Px);
    }
    for (uint32_t i = 0; i < kPOINTS; ++i) {
      d.points.push_back(Unit() * (kSIDE - 1));
      d.points.push_back(Unit() * (kSIDE - 1));
    }
    d.gray = MakeImage<tqacc::SPixelGray16>(kUPSIDE, tqacc::GRAY16,
                                            [](tqacc::SPixelGray16& p) { p.u2Px = uint16_t(Next() >> 48); });
    tqacc::CImage2DPixelReader<tqacc::SPixelGray16> gr(d.gray);
    for (uint32_t y = 0; y < kUPSIDE; ++y) {
      auto row = gr.scanlineAt(0, y);
      for (uint32_t x = 0; x < kUPSIDE; ++x) d.grayPlain.push_back(row.get()[x].u2Px);
    }
    return d;
  }();
  return data;
}

// One call of an image function per iteration; its error ends the benchmark.
template <typename Fn>
void RunImageFunction(benchmark::State& state, Fn&& fn) {
  const SData& d = Data();
  for (auto _ : state) {
    auto exp = fn(d);
    if (exp.isError()) state.SkipWithError(exp.error().message());
    else benchmark::DoNotOptimize(exp.get().widthInPixel());
  }
}

void BM_BilinearSolve(benchmark::State& state) {
  const SData& d = Data();
  std::vector<double> out(kPOINTS);
  tqcore::CBuffer points = tqcore::CBuffer::AssumeInside(d.points.data(), d.points.size() * 8, d.points.size() * 8);
  tqcore::CBuffer values = tqcore::CBuffer::AssumeMutableInside(out.data(), out.size() * 8, 0);
  tqimproc::CBilinear bilinear;
  for (auto _ : state) {
    auto exp = bilinear.solve(d.real, points, values);
    if (exp.isError()) state.SkipWithError(exp.error().message());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPOINTS);
}
BENCHMARK(BM_BilinearSolve)->Unit(benchmark::kMillisecond);

void BM_BilinearPlainLoop(benchmark::State& state) {
  const SData& d = Data();
  std::vector<double> out(kPOINTS);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPOINTS; ++i) {
      const double x = d.points[2 * i], y = d.points[2 * i + 1];
      const double x0 = std::floor(x), y0 = std::floor(y);
      const uint64_t c = uint64_t(x0), r = uint64_t(y0);
      const uint64_t c1 = c + 1 < kSIDE ? c + 1 : c, r1 = r + 1 < kSIDE ? r + 1 : r;
      const double fx = x - x0, fy = y - y0;
      const float* p0 = d.plain.data() + r * kSIDE;
      const float* p1 = d.plain.data() + r1 * kSIDE;
      out[i] = (p0[c] * (1 - fx) + p0[c1] * fx) * (1 - fy) + (p1[c] * (1 - fx) + p1[c1] * fx) * fy;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPOINTS);
}
BENCHMARK(BM_BilinearPlainLoop)->Unit(benchmark::kMillisecond);

void BM_ImageUpscale(benchmark::State& state) {
  RunImageFunction(state, [](const SData& d) { return ImageUpscale(d.gray, 2.0f); });
}
BENCHMARK(BM_ImageUpscale)->Unit(benchmark::kMillisecond);

void BM_UpscalePlainLoop(benchmark::State& state) {
  const SData& d = Data();
  const uint32_t side = 2 * kUPSIDE;
  for (auto _ : state) {
    std::vector<float> out(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y) {
      const uint32_t y1 = y / 2, y2 = y1 + 1 < kUPSIDE ? y1 + 1 : y1;
      const float fy = (y % 2) * 0.5f;
      const uint16_t* r1 = d.grayPlain.data() + size_t(y1) * kUPSIDE;
      const uint16_t* r2 = d.grayPlain.data() + size_t(y2) * kUPSIDE;
      for (uint32_t i = 0; i < side; ++i) {
        const uint32_t x1 = i / 2, x2 = x1 + 1 < kUPSIDE ? x1 + 1 : x1;
        const float fx = (i % 2) * 0.5f;
        out[size_t(y) * side + i] =
            (r1[x1] * (1 - fx) + r1[x2] * fx) * (1 - fy) + (r2[x1] * (1 - fx) + r2[x2] * fx) * fy;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UpscalePlainLoop)->Unit(benchmark::kMillisecond);

void BM_ImageDerivative(benchmark::State& state) {
  RunImageFunction(state, [](const SData& d) { return ImageDerivative(d.real); });
}
BENCHMARK(BM_ImageDerivative)->Unit(benchmark::kMillisecond);

void BM_DerivativePlainLoop(benchmark::State& state) {
  const SData& d = Data();
  for (auto _ : state) {
    std::vector<float> out(d.plain);
    for (uint32_t j = 0; j + 3 < kSIDE; ++j) {
      const float* a = d.plain.data() + size_t(j) * kSIDE;
      const float* b = a + kSIDE;
      const float* c = b + kSIDE;
      float* o = out.data() + size_t(j) * kSIDE;
      for (uint32_t x = 0; x + 3 < kSIDE; ++x) {
        const float gx = (c[x] - a[x] + 2 * (c[x + 1] - a[x + 1]) + c[x + 2] - a[x + 2]) * 0.125f;
        const float gy = (a[x + 2] - a[x] + 2 * (b[x + 2] - b[x]) + c[x + 2] - c[x]) * 0.125f;
        o[x] = std::sqrt(gx * gx + gy * gy);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DerivativePlainLoop)->Unit(benchmark::kMillisecond);

void BM_ImageSub(benchmark::State& state) {
  RunImageFunction(state, [](const SData& d) { return ImageSub(d.real, d.real); });
}
BENCHMARK(BM_ImageSub)->Unit(benchmark::kMillisecond);

void BM_SubPlainLoop(benchmark::State& state) {
  const SData& d = Data();
  for (auto _ : state) {
    std::vector<float> out(d.plain.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = d.plain[i] - d.plain[i];
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SubPlainLoop)->Unit(benchmark::kMillisecond);

constexpr uint32_t kCOVSIDE = 512;
constexpr uint32_t kLPFSIDE = 2048;

struct SFilterData {
  tqacc::CImage2D cov, lpf;
  std::vector<float> covPlain, lpfPlain;
};

const SFilterData& FilterData() {
  static const SFilterData data = [] {
    SFilterData d;
    const auto fill = [](uint32_t side, std::vector<float>& plain) {
      return MakeImage<tqacc::SPixelF32>(side, tqacc::REAL32, [&plain](tqacc::SPixelF32& p) {
        p.f4Px = float(Unit() * 2.0 - 1.0);
        plain.push_back(p.f4Px);
      });
    };
    d.cov = fill(kCOVSIDE, d.covPlain);
    d.lpf = fill(kLPFSIDE, d.lpfPlain);
    return d;
  }();
  return data;
}

void BM_ImageCovariance(benchmark::State& state) {
  const SFilterData& d = FilterData();
  RunImageFunction(state, [&d](const SData&) { return ImageCovariance(d.cov); });
}
BENCHMARK(BM_ImageCovariance)->Unit(benchmark::kMillisecond);

// The same upper triangle and mirror, on one thread.
void BM_CovariancePlainLoop(benchmark::State& state) {
  const SFilterData& d = FilterData();
  const uint32_t n = kCOVSIDE;
  const float divisor = float(n * n - 1);
  for (auto _ : state) {
    std::vector<float> out(size_t(n) * n);
    for (uint32_t r = 0; r < n; ++r) {
      const float* a = d.covPlain.data() + size_t(r) * n;
      for (uint32_t c = r; c < n; ++c) {
        const float* b = d.covPlain.data() + size_t(c) * n;
        float sum = 0.0f;
        for (uint32_t k = 0; k < n; ++k) sum += a[k] * b[k];
        out[size_t(r) * n + c] = float(double(sum) + 80000.0) / divisor;
      }
    }
    for (uint32_t r = 1; r < n; ++r)
      for (uint32_t c = 0; c < r; ++c) out[size_t(r) * n + c] = out[size_t(c) * n + r];
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CovariancePlainLoop)->Unit(benchmark::kMillisecond);

void BM_ImageLowPassFilter(benchmark::State& state) {
  const SFilterData& d = FilterData();
  RunImageFunction(state, [&d](const SData&) { return ImageLowPassFilter(d.lpf); });
}
BENCHMARK(BM_ImageLowPassFilter)->Unit(benchmark::kMillisecond);

// The 13 x 13 box mean as column sums then row sums, in double precision.
void BM_LowPassPlainLoop(benchmark::State& state) {
  const SFilterData& d = FilterData();
  const int n = int(kLPFSIDE), half = 6;
  for (auto _ : state) {
    std::vector<float> out(size_t(n) * n);
    std::vector<double> columns(size_t(n) + 2 * half);
    for (int y = 0; y < n; ++y) {
      std::fill(columns.begin(), columns.end(), 0.0);
      for (int r = std::max(0, y - half); r <= std::min(n - 1, y + half); ++r) {
        const float* row = d.lpfPlain.data() + size_t(r) * n;
        for (int x = 0; x < n; ++x) columns[size_t(x + half)] += row[x];
      }
      for (int x = 0; x < n; ++x) {
        double sum = 0.0;
        for (int k = 0; k <= 2 * half; ++k) sum += columns[size_t(x + k)];
        out[size_t(y) * n + x] = float(sum / 169.0);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LowPassPlainLoop)->Unit(benchmark::kMillisecond);

// Records each benchmark's mean real time per iteration beside the console output.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    benchmark::ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void Dump(const std::string& folder) {
  const SData& d = Data();
  std::ofstream(folder + "/image.f32", std::ios::binary)
      .write(reinterpret_cast<const char*>(d.plain.data()), std::streamsize(d.plain.size() * sizeof(float)));
  std::ofstream(folder + "/points.f64", std::ios::binary)
      .write(reinterpret_cast<const char*>(d.points.data()), std::streamsize(d.points.size() * sizeof(double)));
}

}  // namespace

int main(int argc, char** argv) {
  CQuietConsole quiet;
  (void)tqcore::CConsole::GetInstance();
  tqcore::CConsole::RegisterConsole(&quiet);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (0 == std::strncmp(argv[i], "--dump=", 7)) {
      Dump(argv[i] + 7);
      tqcore::CConsole::ResetConsole();
      return 0;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* const pairs[][2] = {{"BM_BilinearSolve", "BM_BilinearPlainLoop"},
                                  {"BM_ImageUpscale", "BM_UpscalePlainLoop"},
                                  {"BM_ImageDerivative", "BM_DerivativePlainLoop"},
                                  {"BM_ImageSub", "BM_SubPlainLoop"},
                                  {"BM_ImageCovariance", "BM_CovariancePlainLoop"},
                                  {"BM_ImageLowPassFilter", "BM_LowPassPlainLoop"}};
  for (const auto& pair : pairs) {
    const auto ours = reporter.times.find(pair[0]), anchor = reporter.times.find(pair[1]);
    if (ours == reporter.times.end() || anchor == reporter.times.end() || anchor->second <= 0) continue;
    std::printf("ratio %s / %s = %.2f\n", pair[0], pair[1], ours->second / anchor->second);
  }
  benchmark::Shutdown();
  tqcore::CConsole::ResetConsole();
  return 0;
}
