// Child program of the core-link transport tests, started by the parent link with its
// arguments followed by "--shm-duplex-id <area>". It joins the link, sends one hello packet
// ('H', its process id, the link id) and answers every 'P' packet with the same packet
// marked 'C'. It ends on the shutdown order (exit code 0) or when its parent is gone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "shm_cs4corelink.h"
#include "shm_duplex_link_shm.h"

namespace {

constexpr uint64_t kPACKET = 256;

// The shutdown order ends the process from the link's thread: leave at once, without running
// the main thread's static destructors under it.
class CExitAtOnce : public tqcore::CAbort {
 public:
  void bug(const char* condition, const char* message, unsigned int, const char*, const char* function) override {
    std::fprintf(stderr, "BUG %s: %s (%s)\n", function, message, condition);
    std::fflush(nullptr);
    ::_exit(2);
  }
  void abort(const char* condition, const char* message, unsigned int line, const char* module,
             const char* function) override {
    bug(condition, message, line, module, function);
  }
  void exit(int status) override {
    std::fflush(nullptr);
    ::_exit(status);
  }
};

void Send(tqshm::CComSystemForCoreLink& link, const unsigned char* packet) {
  tqcore::CBuffer view = tqcore::CBuffer::AssumeInside(packet, kPACKET, kPACKET);
  auto sent = link.transmit(view);
  if (sent.isError()) (void)sent.error();
}

}  // namespace

int main(int argc, char** argv) {
  static CExitAtOnce handler;
  tqcore::CAbort::RegisterAbort(&handler);
  const std::string id = tqshm::CDuplexLinkSHM::ExtractLinkID(argc, argv);
  if (id.empty()) return 4;
  const pid_t parent = ::getppid();
  tqshm::CComSystemForCoreLink link;
  auto joined = link.connect(id);
  if (joined.isError()) {
    std::fprintf(stderr, "connect: %s\n", joined.error().message());
    return 5;
  }
  unsigned char hello[kPACKET] = {};
  hello[0] = 'H';
  const uint32_t self = static_cast<uint32_t>(::getpid());
  std::memcpy(hello + 4, &self, sizeof(self));
  std::snprintf(reinterpret_cast<char*>(hello) + 8, kPACKET - 8, "%s", id.c_str());
  Send(link, hello);

  tqcore::CHeapBuffer in(65536, 0);
  for (;;) {
    if (::getppid() != parent) ::_exit(6);
    auto got = link.receive(in);
    const uint64_t n = got.isError() ? 0 : got.get();
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    tqcore::CUnsafeBufferReader reader(in);
    for (uint64_t at = 0; at + kPACKET <= n; at += kPACKET) {
      unsigned char packet[kPACKET];
      std::memcpy(packet, reader.unsafeBytePtrAt(at), kPACKET);
      if (packet[0] != 'P') continue;
      packet[0] = 'C';
      Send(link, packet);
    }
  }
}
