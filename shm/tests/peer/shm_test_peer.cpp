// Peer process of the two-process tests: attaches PEER_B to an area file and writes into PEER_A's
// "B_2_A", or takes PEER_A's write token and waits to be killed.
//   write <area> <first> <count>   messages first..first+count-1, each retried until accepted
//   hold <area> <marker file>       take the token, create the marker, wait (bounded)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shm_interface.h"
#include "shm_semaphore.h"

namespace {

std::vector<uint8_t> Message(uint32_t sequence) {
  std::vector<uint8_t> m(4096);
  std::memcpy(m.data(), &sequence, sizeof(sequence));
  for (size_t i = 4; i < m.size(); ++i) m[i] = static_cast<uint8_t>(sequence * 31 + i);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  const std::string area = argv[2];
  tqshm::tqShmMakerEnableQuitedMode(true);
  void* h = tqShmAttach(("PEER_B@" + area).c_str(), tqshm::tqShmDefaultDescriptor().c_str());
  if (h == nullptr) {
    std::fprintf(stderr, "attach: %s\n", tqShmLastError());
    return 3;
  }
  const uint64_t target = tqShmAddressForVariable(h, "PEER_A.B_2_A", nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  if (mode == "write" && argc >= 5) {
    const uint32_t first = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    for (uint32_t s = first; s < first + count; ++s) {
      const std::vector<uint8_t> m = Message(s);
      for (;;) {
        const uint64_t r = tqShmSetByAddress(h, target, m.data(), m.size());
        if (r == m.size()) break;
        if (r != 0 || std::chrono::steady_clock::now() > deadline) return 4;
        std::this_thread::yield();
      }
    }
  } else if (mode == "hold") {
    // The write token of PEER_A, taken as a writer would take it just before writing.
    char prefixName[64];
    std::snprintf(prefixName, sizeof(prefixName), "%s", argv[4]);
    tqshm::CSemaphore w(prefixName);
    if (w.acquire("hold") != 1) return 5;
    if (FILE* f = std::fopen(argv[3], "w")) std::fclose(f);
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 6;
  }
  tqShmDetach(h);
  return 0;
}
