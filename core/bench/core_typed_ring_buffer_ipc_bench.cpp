#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core_typed_ring_buffer_ipc.h"

// One push and one pop of a 64-byte item through a ring file (writer and reader in this
// process), beside memcpy of the same 64 bytes in and out of a slot.
struct SItem64 {
  unsigned char bytes[64];
};

static void BM_IpcRingPushPop(benchmark::State& state) {
  const std::string path = "/tmp/tq_ring_bench_" + std::to_string(::getpid()) + ".bin";
  std::remove(path.c_str());
  tqcore::CIpcRingBuffer writer(sizeof(SItem64), 1024);
  tqcore::CIpcRingBuffer reader(sizeof(SItem64), 1024);
  if (writer.attachForWriting(path, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING).isError() ||
      reader.attachForReading(path).isError()) {
    state.SkipWithError("could not attach");
    std::remove(path.c_str());
    return;
  }
  SItem64 item{};
  for (auto _ : state) {
    writer.push(item);
    benchmark::DoNotOptimize(reader.pop<SItem64>());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(SItem64)));
  std::remove(path.c_str());
}
static void BM_SlotMemcpy(benchmark::State& state) {
  SItem64 item{}, slot{}, out{};
  for (auto _ : state) {
    std::memcpy(&slot, &item, sizeof(slot));
    benchmark::ClobberMemory();
    std::memcpy(&out, &slot, sizeof(out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(SItem64)));
}
BENCHMARK(BM_IpcRingPushPop);
BENCHMARK(BM_SlotMemcpy);
