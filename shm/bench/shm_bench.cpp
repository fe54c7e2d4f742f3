// One 65536-byte variable set by one thread and read by another through two handles of one
// registered area, beside memcpy of 262144 bytes: every accepted transfer computes the segment
// check over the whole segment, so the segment copy is the anchor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shm_interface.h"

namespace {

void BM_ShmSetGet65536TwoThreads(benchmark::State& state) {
  const std::string& d = tqshm::tqShmDefaultDescriptor();
  const std::string name = "bench_area_" + std::to_string(::getpid());
  std::vector<uint8_t> memory(530444);
  tqshm::tqShmMakerEnableQuitedMode(true);
  if (tqShmRegisterBuffer(name.c_str(), d.c_str(), memory.data(), memory.size()) != 0) {
    state.SkipWithError(tqShmLastError());
    return;
  }
  void* a = tqShmAttach(("PEER_A@" + name).c_str(), d.c_str());
  void* b = tqShmAttach(("PEER_B@" + name).c_str(), d.c_str());
  const uint64_t address = tqShmAddressForVariable(b, "PEER_A.B_2_A", nullptr);
  std::vector<uint8_t> out(65536, 1);
  std::vector<uint8_t> in(65536);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    uint32_t sequence = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      std::memcpy(out.data(), &sequence, 4);
      if (tqShmSetByAddress(b, address, out.data(), out.size()) == out.size()) ++sequence;
    }
  });
  uint32_t last = UINT32_MAX;
  for (auto _ : state) {
    for (;;) {  // one new message per iteration
      tqShmGetByAddress(a, address, in.data(), in.size(), nullptr);
      uint32_t s = 0;
      std::memcpy(&s, in.data(), 4);
      if (s != last) {
        last = s;
        break;
      }
    }
  }
  stop = true;
  writer.join();
  tqShmDetach(a);
  tqShmDetach(b);
  (void)tqShmRegisterBuffer(name.c_str(), nullptr, nullptr, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_ShmSetGet65536TwoThreads)->UseRealTime();

void BM_MemcpySegment(benchmark::State& state) {
  std::vector<uint8_t> src(262144, 3);
  std::vector<uint8_t> dst(262144);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 262144);
}
BENCHMARK(BM_MemcpySegment);

}  // namespace
