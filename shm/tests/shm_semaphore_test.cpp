// The one-token semaphore: never waits, refuses a second token, and survives a crashed taker.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../../core/tests/support/core_console_capture.h"
#include "shm_semaphore.h"
#include "tq_test.h"

extern char** environ;

namespace {

using tqshm::CSemaphore;

// Names carry this process's id, so parallel test runs never meet.
std::string Name(const std::string& stem) { return "tqshm_test_" + std::to_string(::getpid()) + "_" + stem; }

struct SUnlink {
  std::string name;
  ~SUnlink() { CSemaphore::Unlink(name); }
};

TEST(ShmSemaphore, OneTokenNeverWaits) {
  SUnlink guard{Name("one")};
  tqtest::CCapturingConsole console;
  CSemaphore a(guard.name);
  ASSERT_FALSE(a.isNIL());
  EXPECT_EQ(guard.name, a.name());
  EXPECT_EQ(0u, a.acquire("t"));  // created empty
  EXPECT_EQ(0u, a.release("t"));
  EXPECT_EQ(UINT64_MAX, a.release("second"));  // the one token is there already
  EXPECT_EQ(0u, console.errText.find("tqshm::CSemaphore::release: AGENT=second ERR=L="));
  // Another object (as another process would) sees the same token exactly once.
  CSemaphore b(guard.name);
  EXPECT_EQ(1u, b.acquire("t"));
  EXPECT_EQ(0u, a.acquire("t"));
  EXPECT_EQ(0u, b.acquire("t"));

  // The object is 0600 and owned by this user.
  struct stat st;
  ASSERT_EQ(0, ::stat(("/dev/shm/" + guard.name).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(ShmSemaphore, RefusedNamesAndObjects) {
  tqtest::CCapturingConsole console;
  for (const std::string& bad : {std::string(), std::string("a/b"), std::string(300, 'n')}) {
    CSemaphore s(bad);
    EXPECT_TRUE(s.isNIL()) << bad;
    EXPECT_EQ(UINT64_MAX, s.acquire("x"));
  }
  EXPECT_NE(std::string::npos, console.errText.find("tqshm::CSemaphore::CSemaphore: SEMAPHORE=a/b ERR="));
  EXPECT_NE(std::string::npos, console.errText.find("E=Semaphore is NIL"));

  // An object of that name that is not a token word is not taken over.
  SUnlink guard{Name("wrongsize")};
  const int fd = ::shm_open(("/" + guard.name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::ftruncate(fd, 4096));
  ::close(fd);
  CSemaphore s(guard.name);
  EXPECT_TRUE(s.isNIL());
}

TEST(ShmSemaphore, CopiesAndMoves) {
  SUnlink guard{Name("copy")};
  CSemaphore a(guard.name);
  CSemaphore copy(a);
  EXPECT_FALSE(copy.isNIL());
  EXPECT_EQ(0u, copy.release("t"));
  CSemaphore moved(std::move(a));
  EXPECT_EQ(1u, moved.acquire("t"));
  CSemaphore assigned;
  EXPECT_TRUE(assigned.isNIL());
  assigned = copy;
  EXPECT_EQ(guard.name, assigned.name());
  a = std::move(assigned);  // a moved-from object may be assigned to
  EXPECT_FALSE(a.isNIL());
  EXPECT_REPORT((void)assigned.isNIL(), "NULL implementation pointer");
}

pid_t DeadProcess() {
  pid_t pid = 0;
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(0, ::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ));
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(ShmSemaphore, ClaimOfADeadTakerIsTakenOver) {
  SUnlink guard{Name("claim")};
  CSemaphore s(guard.name);
  ASSERT_EQ(0u, s.release("t"));
  ASSERT_EQ(1u, s.acquire("t"));
  // Claimed by this live process: nobody else gets it.
  CSemaphore other(guard.name);
  EXPECT_EQ(0u, other.acquire("t"));
  // Passed on: no claim is left, still no token.
  EXPECT_EQ(0u, s.handOver("t"));
  EXPECT_EQ(0u, other.acquire("t"));

  // A claim left by a process that has gone is taken over once.
  const int fd = ::shm_open(("/" + guard.name).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  auto* word = static_cast<uint64_t*>(::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ::close(fd);
  ASSERT_NE(MAP_FAILED, static_cast<void*>(word));
  *word = static_cast<uint64_t>(DeadProcess()) << 32;
  EXPECT_EQ(1u, other.acquire("t"));
  EXPECT_EQ(0u, s.acquire("t"));
  EXPECT_EQ(static_cast<uint64_t>(::getpid()) << 32, *word);
  ::munmap(word, 8);
}

}  // namespace
