#pragma once
// Helpers of the duplex-link tests: an area file made by hand and a fake parent attached to it
// as "PEER_A", which writes the child's input slot and reads its output slot directly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "shm_interface.h"
#include "shm_maker.h"
#include "shm_test_support.h"
#include "tq_test.h"

namespace tqshmtest {

constexpr uint32_t kDUPL = 0x4C505544u;
constexpr uint32_t kTERM = 0x4D524554u;
constexpr uint64_t kWBECUAND = 0x574F4E4554414E49ull;
constexpr size_t kSLOT = 65536;

// One message slot image.
inline std::vector<uint8_t> Slot(uint32_t marker, uint64_t sequence, uint32_t length, uint8_t fill = 0x5A) {
  std::vector<uint8_t> s(kSLOT, fill);
  std::memset(s.data(), 0, 24);
  std::memcpy(s.data(), &marker, 4);
  std::memcpy(s.data() + 8, &sequence, 8);
  std::memcpy(s.data() + 16, &length, 4);
  return s;
}
inline uint32_t SlotMarker(const std::vector<uint8_t>& s) {
  uint32_t v;
  std::memcpy(&v, s.data(), 4);
  return v;
}
inline uint64_t SlotSequence(const std::vector<uint8_t>& s) {
  uint64_t v;
  std::memcpy(&v, s.data() + 8, 8);
  return v;
}
inline uint32_t SlotLength(const std::vector<uint8_t>& s) {
  uint32_t v;
  std::memcpy(&v, s.data() + 16, 4);
  return v;
}

// An area file laid out with the default descriptor, and the fake parent attached to it.
struct SFakeParent {
  std::string area;
  SSemaphoreCleaner semaphores;
  void* handle = nullptr;
  uint64_t toChild = UINT64_MAX;
  uint64_t fromChild = UINT64_MAX;

  explicit SFakeParent(const std::string& path) : area(path), semaphores(path, {"PEER_A", "PEER_B"}, false) {
    tqshm::tqShmMakerEnableQuitedMode(true);
    const uint64_t size = tqshm::tqShmComputeSize(tqshm::tqShmDefaultDescriptor()).get();
    const int fd = ::open(area.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(0, ::ftruncate(fd, static_cast<off_t>(size)));
    void* mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    EXPECT_NE(MAP_FAILED, mem);
    EXPECT_FALSE(tqshm::tqShmMake(static_cast<uint8_t*>(mem), size, tqshm::tqShmDefaultDescriptor()).isError());
    ::munmap(mem, size);
    tqshm::tqShmMakerEnableQuitedMode(false);
    handle = tqShmAttach(("PEER_A@" + area).c_str(), tqshm::tqShmDefaultDescriptor().c_str());
    EXPECT_NE(nullptr, handle) << tqShmLastError();
    toChild = tqShmAddressForVariable(handle, "PEER_B.A_2_B", nullptr);
    fromChild = tqShmAddressForVariable(handle, "PEER_A.B_2_A", nullptr);
  }
  ~SFakeParent() {
    if (handle != nullptr) tqShmDetach(handle);
    ::unlink(area.c_str());
  }
  SFakeParent(const SFakeParent&) = delete;
  SFakeParent& operator=(const SFakeParent&) = delete;

  // 0 while the child has not taken the previous message.
  uint64_t put(const std::vector<uint8_t>& slot) { return tqShmSetByAddress(handle, toChild, slot.data(), slot.size()); }
  // The child's output slot as it stands.
  std::vector<uint8_t> take() {
    std::vector<uint8_t> s(kSLOT, 0);
    tqShmGetByAddress(handle, fromChild, s.data(), s.size(), nullptr);
    return s;
  }
  // Read count of the child's node: how many messages the child has taken.
  uint32_t takenByChild() {
    uint64_t size = 0;
    auto base = tqshm::tqShmAddressFromHandle(handle, &size);
    const uint64_t node = tqShmAddressForNode(handle, "PEER_B");
    tqshm::TqShmSegmentHeader header;
    std::memcpy(&header, static_cast<uint8_t*>(base.get()) + node, sizeof(header));
    return header.uReadCount;
  }
};

}  // namespace tqshmtest
