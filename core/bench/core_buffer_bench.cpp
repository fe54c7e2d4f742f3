#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_bench");

// A reader-to-writer copy (512-byte chunks through the stack) beside memcpy of the same size.
static void BM_BufferCopyThroughWriter(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  tqcore::CHeapBuffer src(n, 0), dst(n, 0);
  tqcore::CBufferWriter(src).nopWrite(n);
  tqcore::CBufferReader reader(src);
  tqcore::CBufferWriter writer(dst);
  for (auto _ : state) benchmark::DoNotOptimize(writer.clear().writeBytesAt(0, n, reader).get());
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
static void BM_Memcpy(benchmark::State& state) {
  std::vector<unsigned char> src(static_cast<size_t>(state.range(0)), 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BufferCopyThroughWriter)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(1 << 20);

// A tracked block beside a plain heap allocation of the same size.
static void BM_MemoryGetPut(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_MemoryGetPut");
  for (auto _ : state) {
    void* p = tqcore::CMemory::Get(static_cast<uint64_t>(state.range(0)), 0, ___ct, __LINE__).get();
    benchmark::DoNotOptimize(p);
    tqcore::CMemory::Put(p);
  }
}
static void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MemoryGetPut)->Arg(64)->Arg(65536);
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(65536);
