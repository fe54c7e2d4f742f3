// BUFFER::MAX_REAL64 over 16 M doubles, called by name as the RPC normalisation calls it, beside
// two anchors over the same memory: std::max_element and a vectorised max reduction. The data
// is random with the maximum near the end, so the operation records one position.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_service_manager.h"
#include "en_buffer.h"

extern "C" void tq_acc_plugin_init();

namespace {

constexpr uint64_t kN = uint64_t(16) << 20;

struct SData {
  SData() : buffer(kN * sizeof(double), 64) {
    tqcore::CUnsafeBufferWriter writer(buffer);
    auto* p = reinterpret_cast<double*>(writer.unsafeBytePtrAt(0));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    for (uint64_t i = 0; i < kN; ++i) p[i] = u(rng);
    p[kN - 3] = 2e6;
    writer.nopWrite(kN * sizeof(double));
    values = p;
  }
  tqcore::CHeapBuffer buffer;
  const double* values;
};

SData& Data() {
  static SData s_data;
  return s_data;
}

void BM_BufferMaxReal64(benchmark::State& state) {
  static tqcore::CCoreTraceModule ___cm("en_buffer_bench", nullptr);
  TQ_TRACE_SCOPE("BM_BufferMaxReal64");
  static tqacc::CCSEngineLoader s_loader;  // the framework's services, the fastlet registry among them
  tq_acc_plugin_init();
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  auto fn = fsr.__fastlet<tq_en_buffer::FnBufferExtreme<double>>(tq_en_buffer::TQ_FASTLET_BUFFER_MAX_REAL64, ___ct);
  SData& d = Data();
  tqcore::CHeapBuffer positions(16, 16);
  for (auto _ : state) {
    double value = 0;
    auto r = fn(d.buffer, value, positions);
    benchmark::DoNotOptimize(value);
    if (r.isError()) state.SkipWithError("operation failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kN * sizeof(double)));
}
BENCHMARK(BM_BufferMaxReal64)->Unit(benchmark::kMillisecond);

void BM_StdMaxElement(benchmark::State& state) {
  SData& d = Data();
  for (auto _ : state) {
    const double* p = std::max_element(d.values, d.values + kN);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kN * sizeof(double)));
}
BENCHMARK(BM_StdMaxElement)->Unit(benchmark::kMillisecond);

// The anchor: a max reduction the compiler vectorises.
void BM_VectorisedMax(benchmark::State& state) {
  SData& d = Data();
  for (auto _ : state) {
    double m = -1.7976931348623157e308;
    const double* p = d.values;
#pragma omp simd reduction(max : m)
    for (uint64_t i = 0; i < kN; ++i) m = p[i] > m ? p[i] : m;
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kN * sizeof(double)));
}
BENCHMARK(BM_VectorisedMax)->Unit(benchmark::kMillisecond);

}  // namespace
