// The 256 x 256 double product beside a plain triple loop over std::vector, and the
// interpolators over 10^6 sorted queries beside a plain loop doing the same search and
// arithmetic. Report ours / plain; blas_numpy_reference.py times numpy for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "blas_dynamic_matrix.h"
#include "blas_interp_1d.h"
#include "core_service_manager.h"

namespace {

using MD = tqblas::CMatrix<double, tqacc::SPixelF64>;
constexpr uint64_t kSide = 256;
constexpr int kTable = 1000;
constexpr int kQueries = 1000000;

// The registries matrices and vectors live in, for the whole run.
void EnsureServices() {
  static tqacc::CCSCoreBufferRegistry buffers;
  static tqacc::CCSImage2DRegistry images;
  static const bool registered = [] {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto a = manager.registerService(buffers);
    auto b = manager.registerService(images);
    const bool ok = !a.isError() && !b.isError();
    (void)a.error(), (void)b.error();
    return ok;
  }();
  (void)registered;
}

std::vector<double> RandomValues(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> values(n);
  for (auto& v : values) v = d(rng);
  return values;
}

MD MatrixOf(const std::vector<double>& values) {
  MD m = MD::Empty(kSide, kSide, 0.0);
  for (uint64_t i = 0; i < kSide; ++i)
    for (uint64_t j = 0; j < kSide; ++j) m[i][j].f8Px = values[i * kSide + j];
  return m;
}

void BM_MatrixProduct256(benchmark::State& state) {
  EnsureServices();
  MD a = MatrixOf(RandomValues(kSide * kSide, 1)), b = MatrixOf(RandomValues(kSide * kSide, 2));
  for (auto _ : state) {
    MD p = a * b;
    benchmark::DoNotOptimize(p[0][0].f8Px);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSide * kSide * kSide));
}
BENCHMARK(BM_MatrixProduct256);

void BM_PlainTripleLoop256(benchmark::State& state) {
  const std::vector<double> a = RandomValues(kSide * kSide, 1), b = RandomValues(kSide * kSide, 2);
  std::vector<double> p(kSide * kSide);
  for (auto _ : state) {
    for (uint64_t i = 0; i < kSide; ++i)
      for (uint64_t j = 0; j < kSide; ++j) {
        double s = 0.0;
        for (uint64_t k = 0; k < kSide; ++k) s += a[i * kSide + k] * b[k * kSide + j];
        p[i * kSide + j] = s;
      }
    benchmark::DoNotOptimize(p.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSide * kSide * kSide));
}
BENCHMARK(BM_PlainTripleLoop256);

struct STable {
  std::vector<double> x, y, queries;
  STable() {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> step(0.5, 1.5), value(-1.0, 1.0);
    double at = 0.0;
    for (int i = 0; i < kTable; ++i) {
      x.push_back(at += step(rng));
      y.push_back(value(rng));
    }
    std::uniform_real_distribution<double> inside(x.front(), x.back());
    for (int i = 0; i < kQueries; ++i) queries.push_back(inside(rng));
    std::sort(queries.begin(), queries.end());
  }
};
const STable& Table() {
  static const STable table;
  return table;
}

template <typename Interp, typename... Args>
void RunInterp(benchmark::State& state, Args... args) {
  EnsureServices();
  const STable& t = Table();
  tqblas::CVector<double> x = tqblas::CVector<double>::Empty(kTable, 0.0),
                          y = tqblas::CVector<double>::Empty(kTable, 0.0);
  for (int i = 0; i < kTable; ++i) x[i] = t.x[i], y[i] = t.y[i];
  for (auto _ : state) {
    Interp interp(x, y, args...);
    double sum = 0.0;
    for (double q : t.queries) {
      auto r = interp.interp(q);
      sum += r.isError() ? (void)r.error(), 0.0 : r.get();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

// First index of the mm-point block around q, as the interpolators choose it.
int BlockStart(const std::vector<double>& x, double q, int mm) {
  const int j = int(std::upper_bound(x.begin(), x.end(), q) - x.begin()) - 1;
  return std::clamp(j - (mm - 2) / 2, 0, int(x.size()) - mm);
}

void BM_LinearInterp(benchmark::State& state) { RunInterp<tqblas::Linear_interp>(state); }
BENCHMARK(BM_LinearInterp);

void BM_PlainLinear(benchmark::State& state) {
  const STable& t = Table();
  for (auto _ : state) {
    double sum = 0.0;
    for (double q : t.queries) {
      const int j = BlockStart(t.x, q, 2);
      sum += t.y[j] + (q - t.x[j]) / (t.x[j + 1] - t.x[j]) * (t.y[j + 1] - t.y[j]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_PlainLinear);

void BM_PolyInterp4(benchmark::State& state) { RunInterp<tqblas::Poly_interp>(state, 4); }
BENCHMARK(BM_PolyInterp4);

void BM_PlainNeville4(benchmark::State& state) {
  const STable& t = Table();
  for (auto _ : state) {
    double sum = 0.0;
    for (double q : t.queries) {
      const int j = BlockStart(t.x, q, 4);
      double p[4];
      for (int i = 0; i < 4; ++i) p[i] = t.y[j + i];
      for (int m = 1; m < 4; ++m)
        for (int i = 0; i < 4 - m; ++i)
          p[i] = ((q - t.x[j + i + m]) * p[i] + (t.x[j + i] - q) * p[i + 1]) / (t.x[j + i] - t.x[j + i + m]);
      sum += p[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_PlainNeville4);

}  // namespace
