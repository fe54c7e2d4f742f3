#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_service_os.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_os_process_test");

namespace {

using tqcore::CCSOperatingSystem;
using tqcore::CExpected;
using tqcore::CHeapBuffer;
using tqcore::CUnsafeBufferReader;
using tqcore::CUnsafeBufferWriter;

CHeapBuffer Buffer(uint64_t size) { return CHeapBuffer::Create(size, 0, tqcore::CCoreTrace::Empty(), __LINE__); }

std::string Content(const CHeapBuffer& buffer) {
  CUnsafeBufferReader reader(buffer);
  return buffer.countInBytes() ? std::string(reader.unsafeCStringAt(0), buffer.countInBytes()) : std::string();
}

bool ProcessGone(uint64_t pid) {
  // Reaped children vanish from /proc; a zombie would stay.
  for (int i = 0; i < 400; ++i) {
    struct stat st {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

const char* kPython = "/usr/bin/python3";
const std::string kWriter100K = std::string(kPython) +
                                " -c \"import sys; sys.stdout.buffer.write(bytes(range(256))*400); sys.exit(3)\"";

TEST(CoreServiceOSProcess, CapturesOutputAndExitCodeLikeTheShell) {
  CHeapBuffer buffer = Buffer(200 * 1024);
  CUnsafeBufferWriter writer(buffer);
  uint64_t started = 0;
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcess(kWriter100K, writer, [&](uint64_t pid) { started = pid; });
  ASSERT_FALSE(code.isError());
  EXPECT_EQ(3u, code.get());
  ASSERT_EQ(102400u, buffer.countInBytes());
  const std::string captured = tqtest::TempDir() + "/captured";
  tqtest::WriteFile(captured, Content(buffer));
  const tqtest::SProcessResult ours = tqtest::RunProcess({"/usr/bin/sha256sum", captured});
  const tqtest::SProcessResult shell = tqtest::RunProcess({"/bin/sh", "-c", kWriter100K + " | /usr/bin/sha256sum"});
  ASSERT_EQ(0, ours.exitCode);
  EXPECT_EQ(shell.out.substr(0, 64), ours.out.substr(0, 64));
  EXPECT_NE(0u, started);
  EXPECT_TRUE(ProcessGone(started));
}

TEST(CoreServiceOSProcess, SmallWriterKeepsTheFirstBytes) {
  CHeapBuffer buffer = Buffer(1024);
  CUnsafeBufferWriter writer(buffer);
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcess(kWriter100K, writer, nullptr);
  EXPECT_EQ(3u, code.get());
  ASSERT_EQ(1024u, buffer.countInBytes());
  std::string expected;
  for (int i = 0; i < 1024; ++i) expected += static_cast<char>(i & 0xFF);
  EXPECT_EQ(expected, Content(buffer));
}

TEST(CoreServiceOSProcess, MissingProgram) {
  CHeapBuffer buffer = Buffer(64);
  CUnsafeBufferWriter writer(buffer);
  bool started = false;
  CExpected<uint64_t> code =
      CCSOperatingSystem::RunProcess("tq-no-such-program-anywhere --x", writer, [&](uint64_t) { started = true; });
  ASSERT_TRUE(code.isError());
  EXPECT_STREQ("CreateProcess failed (2).\n", code.error().messageOnly());
  EXPECT_FALSE(started);
  CExpected<uint64_t> empty = CCSOperatingSystem::RunProcess("   ", writer, nullptr);
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("core_service_os", empty.error().module());
}

TEST(CoreServiceOSProcess, ArgumentsNeverReachAShell) {
  const std::string target = tqtest::TempDir() + "/pwned";
  CHeapBuffer buffer = Buffer(4096);
  CUnsafeBufferWriter writer(buffer);
  CExpected<uint64_t> code =
      CCSOperatingSystem::RunProcess("/bin/echo $(touch " + target + ") ';' `touch " + target + "`", writer, nullptr);
  EXPECT_EQ(0u, code.get());
  struct stat st {};
  EXPECT_NE(0, ::stat(target.c_str(), &st));
  EXPECT_EQ("$(touch " + target + ") ; `touch " + target + "`\n", Content(buffer));
}

TEST(CoreServiceOSProcess, KilledChildReportsSignal) {
  CHeapBuffer buffer = Buffer(64);
  CUnsafeBufferWriter writer(buffer);
  uint64_t child = 0;
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcess("sleep 30", writer, [&](uint64_t pid) {
    child = pid;
    EXPECT_TRUE(CCSOperatingSystem::TryKillProcess(pid).get());
  });
  EXPECT_EQ(137u, code.get());
  EXPECT_TRUE(ProcessGone(child));
  // The id is reaped: it may name another process by now and is refused.
  CExpected<bool> again = CCSOperatingSystem::TryKillProcess(child);
  ASSERT_TRUE(again.isError());
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Could not open process 0x%016llx: 3", static_cast<unsigned long long>(child));
  EXPECT_STREQ(expected, again.error().messageOnly());
}

TEST(CoreServiceOSProcess, OnlyOwnChildrenCanBeKilled) {
  for (uint64_t pid : {uint64_t(1), static_cast<uint64_t>(::getpid()), uint64_t(0), uint64_t(1) << 40}) {
    CExpected<bool> killed = CCSOperatingSystem::TryKillProcess(pid);
    ASSERT_TRUE(killed.isError()) << pid;
    EXPECT_EQ(0u, std::string(killed.error().messageOnly()).find("Could not open process 0x"));
  }
}

TEST(CoreServiceOSProcess, BackgroundProcessHoldingOutputDoesNotBlock) {
  CHeapBuffer buffer = Buffer(4096);
  CUnsafeBufferWriter writer(buffer);
  const auto start = std::chrono::steady_clock::now();
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcess("/bin/sh -c 'sleep 5 & echo done'", writer, nullptr);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(0u, code.get());
  EXPECT_EQ("done\n", Content(buffer));
  EXPECT_LT(elapsed, std::chrono::seconds(4));
}

TEST(CoreServiceOSProcess, InteractiveChild) {
  int calls = 0;
  std::string received;
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcessEx(
      "head -n 1",
      [&](CUnsafeBufferWriter& w) -> CExpected<uint64_t> {
        if (calls++ == 0) w.append("hello\n");
        return uint64_t(0);
      },
      [&](CUnsafeBufferReader& r) -> CExpected<uint64_t> {
        received.append(r.unsafeCStringAt(0), r.countInBytes());
        return r.countInBytes();
      },
      nullptr);
  EXPECT_EQ(0u, code.get());
  EXPECT_EQ("hello\n", received);
}

TEST(CoreServiceOSProcess, LastLineIsDeliveredAndEmptyConsumerDrains) {
  std::string received;
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcessEx(
      "/bin/echo last", nullptr,
      [&](CUnsafeBufferReader& r) -> CExpected<uint64_t> {
        received.append(r.unsafeCStringAt(0), r.countInBytes());
        return r.countInBytes();
      },
      nullptr);
  EXPECT_EQ(0u, code.get());
  EXPECT_EQ("last\n", received);
  // Far more than a pipe holds, with nobody reading the blocks.
  EXPECT_EQ(3u, CCSOperatingSystem::RunProcessEx(kWriter100K, nullptr, nullptr, nullptr).get());
}

TEST(CoreServiceOSProcess, WritingToAnEndedChildDoesNotKillTheProcess) {
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcessEx(
      "true",
      [](CUnsafeBufferWriter& w) -> CExpected<uint64_t> {
        w.append(std::string(8192, 'z').c_str(), 8192);
        return uint64_t(8192);
      },
      nullptr, nullptr);
  EXPECT_EQ(0u, code.get());
}

TEST(CoreServiceOSProcess, FunctorErrorLeavesChildRunningUntilKilled) {
  TQ_TRACE_SCOPE("FunctorErrorLeavesChildRunningUntilKilled");
  uint64_t child = 0;
  CExpected<uint64_t> code = CCSOperatingSystem::RunProcessEx(
      "sleep 30",
      [&](CUnsafeBufferWriter&) -> CExpected<uint64_t> { return TQ_ERROR("producer gave up"); }, nullptr,
      [&](uint64_t pid) { child = pid; });
  ASSERT_TRUE(code.isError());
  EXPECT_STREQ("producer gave up", code.error().messageOnly());
  EXPECT_TRUE(CCSOperatingSystem::TryKillProcess(child).get());
  EXPECT_TRUE(ProcessGone(child));
}

TEST(CoreServiceOSProcess, CommandLineWords) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"  lead trail  ", {"lead", "trail"}},
      {"\"two words\" x", {"two words", "x"}},
      {"'$(keep) \\n' y", {"$(keep) \\n", "y"}},
      {"\"q\\\"uote\\\\\"", {"q\"uote\\"}},
      {"a\\ b", {"a b"}},
      {"x\"\"", {"x"}},
      {"\"\"", {""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.words, CCSOperatingSystem::SplitCommandLine(c.line)) << c.line;
}

}  // namespace
