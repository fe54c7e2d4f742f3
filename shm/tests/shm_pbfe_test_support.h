#pragma once
// Helpers of the gate exchange tests: blocks built and read by hand, the peer's rings driven
// directly through the core ring.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_typed_ring_buffer_ipc.h"

namespace tqshmtest {

constexpr uint32_t kFUNC = 0x434E5546u;
constexpr uint32_t kAUTH = 0x48545541u;

struct SBlock {
  uint8_t bytes[8204];
};

struct SEntry {
  uint32_t control;
  uint32_t signature;
  bool operator==(const SEntry& o) const { return control == o.control && signature == o.signature; }
};

inline std::unique_ptr<SBlock> Block(uint32_t magic, uint32_t sequence, const std::vector<SEntry>& entries,
                                     uint32_t count = UINT32_MAX) {
  auto b = std::make_unique<SBlock>();
  std::memset(b->bytes, 0, sizeof(b->bytes));
  const uint32_t n = count == UINT32_MAX ? static_cast<uint32_t>(entries.size()) : count;
  std::memcpy(b->bytes, &magic, 4);
  std::memcpy(b->bytes + 4, &n, 4);
  std::memcpy(b->bytes + 8, &sequence, 4);
  for (size_t i = 0; i < entries.size() && i < 1024; ++i) std::memcpy(b->bytes + 12 + 8 * i, &entries[i], 8);
  return b;
}

struct SReadBlock {
  uint32_t magic = 0, count = 0, sequence = 0;
  std::vector<SEntry> entries;
};

// The next block of a ring, waited for generously; false when none came.
inline bool NextBlock(tqcore::CIpcRingBuffer& ring, SReadBlock& out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ring.isEmpty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const SBlock* b = ring.pop<SBlock>();
  if (b == nullptr) return false;
  std::memcpy(&out.magic, b->bytes, 4);
  std::memcpy(&out.count, b->bytes + 4, 4);
  std::memcpy(&out.sequence, b->bytes + 8, 4);
  out.entries.resize(std::min<uint32_t>(out.count, 1024));
  for (size_t i = 0; i < out.entries.size(); ++i) std::memcpy(&out.entries[i], b->bytes + 12 + 8 * i, 8);
  return true;
}

inline uint32_t Control(uint32_t kindOrOp, uint32_t ordinal) { return (kindOrOp & 3u) | ((ordinal % 16384u) << 2); }

template <typename Fn>
bool Eventually(Fn fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tqshmtest
