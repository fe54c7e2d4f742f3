// Two processes on one area file: in-order delivery, and a writer killed while it holds the token.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../core/tests/support/core_console_capture.h"
#include "shm_interface.h"
#include "shm_test_support.h"
#include "tq_test.h"

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The area file made with the default descriptor, as the process that owns it would.
std::string MakeAreaFile() {
  const std::string path = tqtest::TempDir() + "/link.SHM.0000ABCD.shmf";
  std::vector<uint8_t> block(530444);
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto made = tqshm::tqShmMake(block.data(), block.size(), tqshm::tqShmDefaultDescriptor());
  EXPECT_FALSE(made.isError());
  tqtest::WriteFile(path, std::string(block.begin(), block.end()));
  ::chmod(path.c_str(), 0600);
  return path;
}

uint32_t Sequence(const std::vector<uint8_t>& m) {
  uint32_t s = 0;
  std::memcpy(&s, m.data(), sizeof(s));
  return s;
}

bool Intact(const std::vector<uint8_t>& m) {
  const uint32_t s = Sequence(m);
  for (size_t i = 4; i < 4096; ++i) {
    if (m[i] != static_cast<uint8_t>(s * 31 + i)) return false;
  }
  return true;
}

// Reads PEER_A's "B_2_A" until the given sequence number arrives (bounded in time).
bool ReadUntil(void* a, uint32_t wanted, std::vector<uint32_t>* order) {
  const uint64_t address = tqShmAddressForVariable(a, "PEER_A.B_2_A", nullptr);
  std::vector<uint8_t> m(4096);
  uint32_t last = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (tqShmGetByAddress(a, address, m.data(), m.size(), nullptr) != m.size()) return false;
    const uint32_t s = Sequence(m);
    if (s != last) {
      if (!Intact(m)) return false;
      order->push_back(s);
      last = s;
      if (s == wanted) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

TEST(ShmTwoProcesses, ThousandMessagesInOrder) {
  const std::string path = MakeAreaFile();
  tqshmtest::SSemaphoreCleaner cleaner(path, {"PEER_A", "PEER_B"}, false);
  void* a = tqShmAttach(("PEER_A@" + path).c_str(), tqshm::tqShmDefaultDescriptor().c_str());
  ASSERT_NE(nullptr, a) << tqShmLastError();
  const pid_t child = Spawn({tqtest::BinPath("tq_shm_test_peer"), "write", path, "1", "1000"});
  ASSERT_GT(child, 0);
  std::vector<uint32_t> order;
  EXPECT_TRUE(ReadUntil(a, 1000, &order));
  EXPECT_EQ(0, Wait(child));
  ASSERT_EQ(1000u, order.size());
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(i + 1, order[i]);
  tqShmDetach(a);
}

TEST(ShmTwoProcesses, WriterKilledWhileHoldingTheToken) {
  const std::string path = MakeAreaFile();
  tqshmtest::SSemaphoreCleaner cleaner(path, {"PEER_A", "PEER_B"}, false);
  tqtest::CCapturingConsole console;  // the new writer's attach finds its own token there already
  void* a = tqShmAttach(("PEER_A@" + path).c_str(), tqshm::tqShmDefaultDescriptor().c_str());
  ASSERT_NE(nullptr, a) << tqShmLastError();
  const std::string marker = tqtest::TempDir() + "/held";
  const pid_t holder = Spawn({tqtest::BinPath("tq_shm_test_peer"), "hold", path, marker, cleaner.name(1)});
  ASSERT_GT(holder, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::access(marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(0, ::access(marker.c_str(), F_OK));
  // While the holder lives, PEER_A's slot is closed to other writers.
  tqshm::CSemaphore w(cleaner.name(1));
  EXPECT_EQ(0u, w.acquire("test"));
  ::kill(holder, SIGKILL);
  EXPECT_EQ(128 + SIGKILL, Wait(holder));

  const pid_t writer = Spawn({tqtest::BinPath("tq_shm_test_peer"), "write", path, "7", "1"});
  ASSERT_GT(writer, 0);
  std::vector<uint32_t> order;
  EXPECT_TRUE(ReadUntil(a, 7, &order));
  EXPECT_EQ(0, Wait(writer));
  tqShmDetach(a);
}

}  // namespace
