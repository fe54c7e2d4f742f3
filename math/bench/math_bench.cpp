// Vector and matrix kernels beside GLM's equivalents in one run (report ours / GLM).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "math_mat_inlines.h"
#include "math_vec_inlines.h"

namespace {

constexpr std::size_t kCount = 4096;

template <typename V>
std::vector<V> RandomVec3(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::vector<V> out(kCount);
  for (auto& v : out) v = V{u(rng), u(rng), u(rng)};
  return out;
}

void BM_Vec3dAdd(benchmark::State& state) {
  const auto a = RandomVec3<tqmath::Vec3d>(1), b = RandomVec3<tqmath::Vec3d>(2);
  std::vector<tqmath::Vec3d> out(kCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = a[i] + b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_GlmDvec3Add(benchmark::State& state) {
  const auto a = RandomVec3<glm::dvec3>(1), b = RandomVec3<glm::dvec3>(2);
  std::vector<glm::dvec3> out(kCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = a[i] + b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Vec3dDot(benchmark::State& state) {
  const auto a = RandomVec3<tqmath::Vec3d>(1), b = RandomVec3<tqmath::Vec3d>(2);
  for (auto _ : state) {
    double s = 0;
    for (std::size_t i = 0; i < kCount; ++i) s += tqmath::dot(a[i], b[i]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_GlmDvec3Dot(benchmark::State& state) {
  const auto a = RandomVec3<glm::dvec3>(1), b = RandomVec3<glm::dvec3>(2);
  for (auto _ : state) {
    double s = 0;
    for (std::size_t i = 0; i < kCount; ++i) s += glm::dot(a[i], b[i]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Vec3dNorm(benchmark::State& state) {
  const auto a = RandomVec3<tqmath::Vec3d>(1);
  for (auto _ : state) {
    double s = 0;
    for (std::size_t i = 0; i < kCount; ++i) s += a[i].norm();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_GlmDvec3Length(benchmark::State& state) {
  const auto a = RandomVec3<glm::dvec3>(1);
  for (auto _ : state) {
    double s = 0;
    for (std::size_t i = 0; i < kCount; ++i) s += glm::length(a[i]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

template <typename M>
std::vector<M> RandomMat4(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<M> out(256);
  for (auto& m : out) {
    float* p;
    if constexpr (std::is_same_v<M, glm::mat4>) p = &m[0][0];
    else p = m.m_a;
    for (int k = 0; k < 16; ++k) p[k] = u(rng);
  }
  return out;
}

void BM_Mat4fProduct(benchmark::State& state) {
  const auto a = RandomMat4<tqmath::Mat<float, 4, 4>>(3), b = RandomMat4<tqmath::Mat<float, 4, 4>>(4);
  std::vector<tqmath::Mat<float, 4, 4>> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] * b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}
void BM_GlmMat4Product(benchmark::State& state) {
  const auto a = RandomMat4<glm::mat4>(3), b = RandomMat4<glm::mat4>(4);
  std::vector<glm::mat4> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] * b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}

void BM_Mat4fTimesVec4(benchmark::State& state) {
  const auto a = RandomMat4<tqmath::Mat<float, 4, 4>>(3);
  std::vector<tqmath::Vec<float, 4>> out(a.size());
  const tqmath::Vec<float, 4> v{1, 2, 3, 1};
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] * v;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}
void BM_GlmMat4TimesVec4(benchmark::State& state) {
  const auto a = RandomMat4<glm::mat4>(3);
  std::vector<glm::vec4> out(a.size());
  const glm::vec4 v{1, 2, 3, 1};
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] * v;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}

void BM_Mat4fInvert(benchmark::State& state) {
  const auto a = RandomMat4<tqmath::Mat<float, 4, 4>>(5);
  std::vector<tqmath::Mat<float, 4, 4>> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      out[i] = a[i];
      out[i].invert();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}
void BM_GlmMat4Inverse(benchmark::State& state) {
  const auto a = RandomMat4<glm::mat4>(5);
  std::vector<glm::mat4> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = glm::inverse(a[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * a.size());
}

}  // namespace

BENCHMARK(BM_Vec3dAdd);
BENCHMARK(BM_GlmDvec3Add);
BENCHMARK(BM_Vec3dDot);
BENCHMARK(BM_GlmDvec3Dot);
BENCHMARK(BM_Vec3dNorm);
BENCHMARK(BM_GlmDvec3Length);
BENCHMARK(BM_Mat4fProduct);
BENCHMARK(BM_GlmMat4Product);
BENCHMARK(BM_Mat4fTimesVec4);
BENCHMARK(BM_GlmMat4TimesVec4);
BENCHMARK(BM_Mat4fInvert);
BENCHMARK(BM_GlmMat4Inverse);
