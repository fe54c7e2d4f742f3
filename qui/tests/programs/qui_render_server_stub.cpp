// A stand-in for the render server in the workspace's process test. Started by the workspace
// with its argument list plus the link's own, it joins the link, writes its process id and
// then the payload of every core-link packet it receives, one per line, to the file named
// after "--log-file", and answers the first packet with "global"/"render_server_bug" =
// "stub-ready". It ends on the shutdown order or when its parent is gone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_corelink.h"
#include "shm_cs4corelink.h"
#include "shm_duplex_link_shm.h"

namespace {

// The shutdown order ends the process from the link's thread: leave at once.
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

}  // namespace

int main(int argc, char** argv) {
  static CExitAtOnce handler;
  tqcore::CAbort::RegisterAbort(&handler);
  std::string logPath;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--log-file") == 0) logPath = argv[i + 1];
  }
  const std::string id = tqshm::CDuplexLinkSHM::ExtractLinkID(argc, argv);
  if (id.empty() || logPath.empty()) return 4;
  FILE* out = std::fopen(logPath.c_str(), "a");
  if (out == nullptr) return 5;
  std::fprintf(out, "pid %d\n", static_cast<int>(::getpid()));
  std::fflush(out);

  const pid_t parent = ::getppid();
  tqshm::CComSystemForCoreLink link;
  auto joined = link.connect(id);
  if (joined.isError()) return 6;
  bool answered = false;
  tqcore::CHeapBuffer in(65536, 0);
  for (;;) {
    if (::getppid() != parent) ::_exit(7);
    auto got = link.receive(in);
    const uint64_t n = got.isError() ? 0 : got.get();
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    tqcore::CUnsafeBufferReader reader(in);
    for (uint64_t at = 0; at + sizeof(tqcore::CCoreLinkPacket) <= n; at += sizeof(tqcore::CCoreLinkPacket)) {
      tqcore::CCoreLinkPacket packet;
      std::memcpy(&packet, reader.unsafeBytePtrAt(at), sizeof(packet));
      if (packet.u32Magic != tqcore::CCoreLinkPacket::kMAGIC) continue;
      std::fprintf(out, "%.*s\n", static_cast<int>(packet.u8Size), reinterpret_cast<const char*>(packet.au1Payload));
      std::fflush(out);
      if (!answered) {
        answered = true;
        tqcore::CCoreLinkPacket answer;
        tqcore::CCSCoreLink::MakePacket(answer, 1, "global", "render_server_bug", "string", "stub-ready", 10);
        auto sent = link.transmit(tqcore::CBuffer::AssumeInside(&answer, sizeof(answer), sizeof(answer)));
        if (sent.isError()) (void)sent.error();
      }
    }
  }
}
