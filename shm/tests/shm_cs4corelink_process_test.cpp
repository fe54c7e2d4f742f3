// The core-link transport between this process (parent) and a child program started by the
// link: traffic both ways, a killed child started again, a second request, and what closing
// leaves behind. The temporary folder's path holds a blank.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "shm_cs4corelink.h"
#include "shm_test_support.h"
#include "tq_test.h"

namespace {

using tqshm::CComSystemForCoreLink;
constexpr size_t kPACKET = 256;

size_t ThreadCount() {
  size_t n = 0;
  DIR* d = ::opendir("/proc/self/task");
  if (d == nullptr) return 0;
  while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A packet from the child: 'H' hello (its process id and link id) or 'C' an answered packet.
struct SPacket {
  std::vector<uint8_t> bytes;
  char kind() const { return static_cast<char>(bytes[0]); }
  uint32_t number() const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 4, 4);
    return v;
  }
  std::string id() const { return reinterpret_cast<const char*>(bytes.data() + 8); }
};

std::vector<uint8_t> Numbered(uint32_t i) {
  std::vector<uint8_t> p(kPACKET);
  p[0] = 'P';
  std::memcpy(p.data() + 4, &i, 4);
  for (size_t k = 8; k < kPACKET; ++k) p[k] = static_cast<uint8_t>(i * 7 + k);
  return p;
}

class CoreLinkProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = tqtest::TempDir() + "/with blank";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    globals().set<std::string>("working_dir", folder);
    threadsBefore = ThreadCount();
  }
  void TearDown() override { globals().set<std::string>("working_dir", "."); }
  static tqcore::CCSGlobals& globals() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  }

  // Receives until fn says enough (false when it never does).
  template <typename Fn>
  bool ReceiveUntil(CComSystemForCoreLink& cs, Fn fn) {
    tqcore::CHeapBuffer in(65536, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (;;) {
      auto got = cs.receive(in);
      const uint64_t n = got.isError() ? 0 : got.get();
      tqcore::CUnsafeBufferReader reader(in);
      for (uint64_t at = 0; at + kPACKET <= n; at += kPACKET) {
        const uint8_t* p = reader.unsafeBytePtrAt(at);
        if (fn(SPacket{std::vector<uint8_t>(p, p + kPACKET)})) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The next hello from a child other than `not`.
  SPacket Hello(CComSystemForCoreLink& cs, uint32_t notPid = 0) {
    SPacket hello;
    EXPECT_TRUE(ReceiveUntil(cs, [&](const SPacket& p) {
      if (p.kind() != 'H' || p.number() == notPid) return false;
      hello = p;
      return true;
    }));
    return hello;
  }
  // Sends count numbered packets, at most 128 unanswered at a time, and checks the answers.
  void Exchange(CComSystemForCoreLink& cs, uint32_t count) {
    uint32_t sent = 0;
    uint32_t answered = 0;
    while (answered < count) {
      while (sent < count && sent - answered < 128) {
        auto p = Numbered(sent++);
        ASSERT_FALSE(cs.transmit(tqcore::CBuffer::AssumeInside(p.data(), kPACKET, kPACKET)).isError());
      }
      bool ok = true;
      ASSERT_TRUE(ReceiveUntil(cs, [&](const SPacket& p) {
        if (p.kind() != 'C') return false;
        auto expect = Numbered(answered);
        expect[0] = 'C';
        ok = ok && p.bytes == expect;
        ++answered;
        return answered == sent;
      }));
      ASSERT_TRUE(ok) << "answer " << answered << " out of order or damaged";
    }
  }
  void ExpectNothingLeft(const std::string& area, uint32_t pid) {
    EXPECT_FALSE(Exists(area)) << area;
    for (const std::string& name : tqshmtest::SSemaphoreCleaner::Names(area, {"PEER_A", "PEER_B"}, false)) {
      EXPECT_FALSE(Exists("/dev/shm/" + name)) << name;
    }
    EXPECT_NE(0, ::kill(static_cast<pid_t>(pid), 0));
    EXPECT_EQ(threadsBefore, ThreadCount());
  }

  std::string folder;
  size_t threadsBefore = 0;
};

TEST_F(CoreLinkProcess, PacketsBothWaysInOrder) {
  auto cs = std::make_unique<CComSystemForCoreLink>();
  auto started = cs->request({tqtest::BinPath("tq_shm_link_peer"), "a b"});
  ASSERT_FALSE(started.isError()) << started.error().message();
  EXPECT_STREQ("DuplexSHM", cs->name());
  const SPacket hello = Hello(*cs);
  const std::string area = hello.id();
  EXPECT_EQ(folder + "/", area.substr(0, folder.size() + 1));
  EXPECT_TRUE(tqtest::RegexSearch(area, "\\.SHM\\.[0-9a-f]{8}\\.shmf$")) << area;
  struct stat st {};
  ASSERT_EQ(0, ::stat(area.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  // Eight windows of 128 unanswered packets: enough to show order across refills, few enough
  // that a machine busy with other builds still finishes well within the test time limit.
  Exchange(*cs, 1000);
  cs.reset();
  ExpectNothingLeft(area, hello.number());
}

TEST_F(CoreLinkProcess, KilledChildIsStartedAgain) {
  testing::internal::CaptureStderr();
  auto cs = std::make_unique<CComSystemForCoreLink>();
  ASSERT_FALSE(cs->request({tqtest::BinPath("tq_shm_link_peer")}).isError());
  const SPacket first = Hello(*cs);
  Exchange(*cs, 50);
  // Killed with packets under way: the parent keeps running and talks to the next child.
  for (uint32_t i = 0; i < 20; ++i) {
    auto p = Numbered(i);
    auto sent = cs->transmit(tqcore::CBuffer::AssumeInside(p.data(), kPACKET, kPACKET));
    EXPECT_FALSE(sent.isError());
  }
  ASSERT_EQ(0, ::kill(static_cast<pid_t>(first.number()), SIGKILL));
  const SPacket second = Hello(*cs, first.number());
  EXPECT_NE(first.number(), second.number());
  EXPECT_EQ(first.id(), second.id());
  // Whatever of the twenty was still queued reaches the new child too; then fresh traffic.
  bool answered = false;
  auto p = Numbered(4242);
  ASSERT_FALSE(cs->transmit(tqcore::CBuffer::AssumeInside(p.data(), kPACKET, kPACKET)).isError());
  EXPECT_TRUE(ReceiveUntil(*cs, [&](const SPacket& r) { return answered = r.kind() == 'C' && r.number() == 4242; }));
  cs.reset();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[SHM\\]: tq_shm_link_peer TERMINATED\n")) << err;
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[SHM\\]: STARTING tq_shm_link_peer\\.\\.\\.\n")) << err;
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[DUPLEX 0x[0-9a-f]{16}\\]: Waiting for thread to join")) << err;
  ExpectNothingLeft(first.id(), second.number());
}

TEST_F(CoreLinkProcess, SecondRequestReplacesTheLink) {
  auto cs = std::make_unique<CComSystemForCoreLink>();
  ASSERT_FALSE(cs->request({tqtest::BinPath("tq_shm_link_peer")}).isError());
  const SPacket first = Hello(*cs);
  ASSERT_FALSE(cs->request({tqtest::BinPath("tq_shm_link_peer")}).isError());
  const SPacket second = Hello(*cs, first.number());
  EXPECT_NE(first.id(), second.id());
  EXPECT_FALSE(Exists(first.id()));
  EXPECT_NE(0, ::kill(static_cast<pid_t>(first.number()), 0));
  Exchange(*cs, 10);
  cs.reset();
  ExpectNothingLeft(second.id(), second.number());
}

}  // namespace
