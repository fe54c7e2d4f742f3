// BLAS::MATRIX_PRODUCT and BLAS::INV at 256 x 256 doubles, called by name as other engines
// call them, beside a plain triple loop and a plain LU inversion over std::vector; BLAS::SVD and
// BLAS::BACKSLASH at 64 x 64 and 256 x 256. Report ours / plain; en_blas_numpy_reference.py
// times numpy for reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "acc_service_registry_buffer.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d.h"
#include "blas_dynamic_matrix.h"
#include "core_service_manager.h"
#include "en_blas.h"

extern "C" void tq_acc_plugin_init();

namespace {

using MD = tqblas::CMatrix<double, tqacc::SPixelF64>;
constexpr uint64_t kSide = 256;
TQ_TRACE_MODULE("en_blas_bench");

// The registries and the engine's operations, for the whole run.
tqacc::CCSFastletRegistry& Engine() {
  static tqacc::CCSCoreBufferRegistry buffers;
  static tqacc::CCSImage2DRegistry images;
  static tqacc::CCSFastletRegistry fastlets;
  static const bool ready = [] {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto a = manager.registerService(buffers);
    auto b = manager.registerService(images);
    auto c = manager.registerService(fastlets);
    const bool ok = !a.isError() && !b.isError() && !c.isError();
    (void)a.error(), (void)b.error(), (void)c.error();
    tq_acc_plugin_init();
    return ok;
  }();
  (void)ready;
  return fastlets;
}

std::vector<double> RandomValues(size_t n, uint64_t seed, double diagonal) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = dist(rng) + (i / kSide == i % kSide ? diagonal : 0.0);
  return v;
}

MD Matrix(const std::vector<double>& values, uint64_t side = kSide, uint64_t columns = 0) {
  if (columns == 0) columns = side;
  MD m = MD::Empty(side, columns, 0.0);
  for (uint64_t i = 0; i < side; ++i) {
    auto row = m[i];
    for (uint64_t j = 0; j < columns; ++j)
      row[j] = tqblas::ElementToPixel<double, tqacc::SPixelF64>(values[i * columns + j]);
  }
  return m;
}

void BM_MatrixProduct(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_MatrixProduct");
  auto product = Engine().__fastlet<tq_en_blas::FnProduct>(tq_en_blas::TQ_FASTLET_BLAS_MATRIX_PRODUCT, ___ct);
  MD a = Matrix(RandomValues(kSide * kSide, 1, 0.0)), b = Matrix(RandomValues(kSide * kSide, 2, 0.0));
  MD c = MD::Empty(kSide, kSide, 0.0);
  for (auto _ : state) {
    auto exp = product(a.image(), b.image(), c.image());
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}
BENCHMARK(BM_MatrixProduct)->Unit(benchmark::kMillisecond);

void BM_PlainTripleLoop(benchmark::State& state) {
  const auto a = RandomValues(kSide * kSide, 1, 0.0), b = RandomValues(kSide * kSide, 2, 0.0);
  std::vector<double> c(kSide * kSide);
  for (auto _ : state) {
    for (uint64_t i = 0; i < kSide; ++i)
      for (uint64_t j = 0; j < kSide; ++j) {
        double sum = 0.0;
        for (uint64_t k = 0; k < kSide; ++k) sum += a[i * kSide + k] * b[k * kSide + j];
        c[i * kSide + j] = sum;
      }
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_PlainTripleLoop)->Unit(benchmark::kMillisecond);

void BM_Inverse(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_Inverse");
  auto inverse = Engine().__fastlet<tq_en_blas::FnInv>(tq_en_blas::TQ_FASTLET_BLAS_INV, ___ct);
  const auto values = RandomValues(kSide * kSide, 3, 4.0);
  MD y = MD::Empty(kSide, kSide, 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    MD a = Matrix(values);
    state.ResumeTiming();
    auto exp = inverse("f64", a, y);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}
BENCHMARK(BM_Inverse)->Unit(benchmark::kMillisecond);

// Partial pivoting by the largest magnitude, then one forward and back substitution per column.
void BM_PlainInverse(benchmark::State& state) {
  const auto values = RandomValues(kSide * kSide, 3, 4.0);
  std::vector<double> y(kSide * kSide);
  std::vector<size_t> perm(kSide);
  for (auto _ : state) {
    std::vector<double> a = values;
    for (size_t k = 0; k < kSide; ++k) {
      size_t p = k;
      for (size_t i = k + 1; i < kSide; ++i)
        if (std::fabs(a[i * kSide + k]) > std::fabs(a[p * kSide + k])) p = i;
      perm[k] = p;
      if (p != k)
        for (size_t j = 0; j < kSide; ++j) std::swap(a[k * kSide + j], a[p * kSide + j]);
      for (size_t i = k + 1; i < kSide; ++i) {
        const double f = a[i * kSide + k] /= a[k * kSide + k];
        for (size_t j = k + 1; j < kSide; ++j) a[i * kSide + j] -= f * a[k * kSide + j];
      }
    }
    for (size_t c = 0; c < kSide; ++c) {
      std::vector<double> x(kSide, 0.0);
      x[c] = 1.0;
      for (size_t k = 0; k < kSide; ++k) std::swap(x[k], x[perm[k]]);
      for (size_t i = 0; i < kSide; ++i)
        for (size_t j = 0; j < i; ++j) x[i] -= a[i * kSide + j] * x[j];
      for (size_t i = kSide; i-- > 0;) {
        for (size_t j = i + 1; j < kSide; ++j) x[i] -= a[i * kSide + j] * x[j];
        x[i] /= a[i * kSide + i];
      }
      for (size_t i = 0; i < kSide; ++i) y[i * kSide + c] = x[i];
    }
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_PlainInverse)->Unit(benchmark::kMillisecond);

void BM_Svd(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_Svd");
  auto svd = Engine().__fastlet<tq_en_blas::FnSVD>(tq_en_blas::TQ_FASTLET_BLAS_SVD, ___ct);
  const uint64_t side = state.range(0);
  const auto values = RandomValues(side * side, 4, 0.0);
  MD u = MD::Empty(side, side, 0.0), w = MD::Empty(1, side, 0.0), v = MD::Empty(side, side, 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    MD a = Matrix(values, side);
    state.ResumeTiming();
    auto exp = svd("f64", a, u, w, v);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}
BENCHMARK(BM_Svd)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_Backslash(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_Backslash");
  auto solve = Engine().__fastlet<tq_en_blas::FnBackslash>(tq_en_blas::TQ_FASTLET_BLAS_BACKSLASH, ___ct);
  const uint64_t side = state.range(0);
  MD a = Matrix(RandomValues(side * side, 5, 4.0), side), b = Matrix(RandomValues(side, 6, 0.0), side, 1);
  MD x = MD::Empty(side, 1, 0.0);
  for (auto _ : state) {
    auto exp = solve("f64", a, b, x);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}
BENCHMARK(BM_Backslash)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
