// Writer side of the IPC ring process test: "write <path> <count>" creates the ring, waits
// for a reader, pushes <count> numbered items in order and leaves once the reader has taken
// them all. Exit 0 on success, 2 when the reader never came or never emptied the ring.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core_typed_ring_buffer_ipc.h"

namespace {

struct SItem {
  uint64_t sequence;
  char text[8];
};

// Waits (1 ms steps, at most about 30 s) until the condition holds.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 30000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "write") != 0) {
    std::fprintf(stderr, "usage: %s write <path> <count>\n", argv[0]);
    return 1;
  }
  const std::string path = argv[2];
  const uint64_t count = std::strtoull(argv[3], nullptr, 10);
  tqcore::CIpcRingBuffer ring(sizeof(SItem), 8);
  auto attached = ring.attachForWriting(path, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING);
  if (attached.isError()) {
    std::fprintf(stderr, "attach: %s\n", attached.error().messageOnly());
    return 1;
  }
  if (!WaitFor([&] { return ring.isRxConnected(); })) return 2;
  for (uint64_t i = 1; i <= count; ++i) {
    if (!WaitFor([&] { return !ring.isFull(); })) return 2;
    SItem item{i, {}};
    std::snprintf(item.text, sizeof(item.text), "n%llu", static_cast<unsigned long long>(i % 100000));
    ring.push(item);
  }
  if (!WaitFor([&] { return ring.isEmpty(); })) return 2;
  ring.shutdown();
  std::printf("pushed %llu\n", static_cast<unsigned long long>(count));
  return 0;
}
