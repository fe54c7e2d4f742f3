#include <string>
#include <thread>

#include "core_console.h"
#include "core_console_sink.h"
#include "tq_test.h"

namespace {

using tqcore::CConsole;

class CRecordingConsole : public CConsole {
 public:
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override { ++flushes; }
  void flushErr() override { ++flushes; }
  std::string outText;
  std::string errText;
  int flushes = 0;
};

// Registers a console for the scope of a test and puts the default back afterwards.
class CScopedConsole {
 public:
  explicit CScopedConsole(CConsole* console) { CConsole::RegisterConsole(console); }
  ~CScopedConsole() { CConsole::ResetConsole(); }
};

TEST(CConsole, RegistrationAndReset) {
  CConsole& defaultConsole = CConsole::GetInstance();
  CRecordingConsole recording;
  EXPECT_EQ(&defaultConsole, CConsole::RegisterConsole(&recording));
  EXPECT_EQ(&recording, &CConsole::GetInstance());
  EXPECT_EQ(&recording, CConsole::RegisterConsole(nullptr));
  EXPECT_EQ(&recording, &CConsole::GetInstance());
  CConsole::ResetConsole();
  EXPECT_EQ(&defaultConsole, &CConsole::GetInstance());
}

TEST(CConsole, FormattedOutputIsCutToTheBuffer) {
  CRecordingConsole recording;
  CScopedConsole scoped(&recording);
  CConsole::GetInstance().pout("%d-%s", 42, "x");
  EXPECT_EQ("42-x", recording.outText);
  const std::string big(300000, 'z');
  CConsole::GetInstance().perr("%s", big.c_str());
  EXPECT_EQ(262143u, recording.errText.size());
  EXPECT_EQ(big.substr(0, 262143), recording.errText);

  // Error lines of the foundation's templates reach the registered console.
  recording.errText.clear();
  tqcore::detail::ConsoleErrorLine("line");
  EXPECT_EQ("line\n", recording.errText);
}

TEST(CConsole, DefaultConsoleWritesToTheStandardStreamsUnlessDisabled) {
  CConsole& console = CConsole::GetInstance();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  console.pout("out %d\n", 1);
  console.perr("err %d\n", 2);
  console.setEnabled(false);
  EXPECT_FALSE(console.isEnabled());
  console.out("hidden");
  console.perr("hidden");
  console.flushOut();
  console.flushErr();
  console.setEnabled(true);
  EXPECT_EQ("out 1\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("err 2\n", testing::internal::GetCapturedStderr());
}

TEST(CConsole, ScratchBufferIsPerThread) {
  auto mine = CConsole::GetThreadLocalBuffer();
  EXPECT_EQ(65536u, mine.second);
  EXPECT_EQ(mine.first, CConsole::GetThreadLocalBuffer().first);
  std::pair<char*, std::size_t> theirs{};
  std::thread([&] { theirs = CConsole::GetThreadLocalBuffer(); }).join();
  EXPECT_NE(mine.first, theirs.first);
  EXPECT_EQ(65536u, theirs.second);
}

TEST(CConsole, ResetBeforeFirstUseIsReported) {
  // Needs a process in which no console was ever asked for.
  const auto result = tqtest::RunProcess({tqtest::BinPath("tq_orvantis_core_tests"),
                                          "--gtest_filter=CConsoleFresh.DISABLED_ResetBeforeGetInstance",
                                          "--gtest_also_run_disabled_tests"});
  EXPECT_EQ(0, result.exitCode) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("[  PASSED  ] 1 test")) << result.out;
}

TEST(CConsoleFresh, DISABLED_ResetBeforeGetInstance) {
  EXPECT_REPORT_COND(CConsole::ResetConsole(), "Pointer to console is NULL", "nullptr == m_pConsole");
}

}  // namespace
