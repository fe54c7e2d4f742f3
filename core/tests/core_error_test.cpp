#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core_abort.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_error_test");

extern char** environ;

namespace {

using tqcore::CError;

CError Make(const char* message, unsigned int line = 1) { return CError(line, "m", "f", message, CError::kERROR, 0); }

TEST(CError, MessageCodeAndFields) {
  CError e(12, "m", "f", "e", CError::kERROR, 0);
  EXPECT_FALSE(e.isNIL());
  EXPECT_STREQ("L=12,M=m,F=f,E=e", e.message());
  EXPECT_EQ(tqcore::CRC32OfData("e", 1, 0x2F45A0E7u), e.code());
  EXPECT_EQ(tqcore::CRC32OfData("f", 1, 0x2F45A0E7u), e.functionId());
  EXPECT_EQ(12u, e.line());
  EXPECT_STREQ("m", e.module());
  EXPECT_STREQ("f", e.function());
  EXPECT_STREQ("e", e.messageOnly());
  EXPECT_EQ(CError::kERROR, e.level());
  EXPECT_EQ(std::this_thread::get_id(), e.errorIssuerThread());
  EXPECT_STREQ("CoreError", e.type());
  // An explicit code is kept; a message's code does not depend on where it was made.
  EXPECT_EQ(77u, CError(1, "m", "f", "e", CError::kERROR, 77).code());
  EXPECT_EQ(e.code(), CError(99, "other", "g", "e", CError::kERROR, 0).code());
}

TEST(CError, FieldsAreCutToTheirSizes) {
  const std::string longMessage(3000, 'x'), longModule(100, 'm'), longFunction(300, 'f');
  CError e(1, longModule.c_str(), longFunction.c_str(), longMessage.c_str(), CError::kERROR, 0);
  EXPECT_EQ(std::string(2047, 'x'), e.messageOnly());
  EXPECT_EQ(std::string(63, 'm'), e.module());
  EXPECT_EQ(std::string(255, 'f'), e.function());
  // The code is the checksum of the whole message given, not of the stored cut.
  EXPECT_EQ(tqcore::CRC32OfData(longMessage.data(), longMessage.size(), 0x2F45A0E7u), e.code());
}

TEST(CError, NilErrorAccessorsAreBugReports) {
  const CError& nil = CError::GetNIL();
  EXPECT_TRUE(nil.isNIL());
  EXPECT_TRUE(CError().isNIL());
  EXPECT_REPORT_COND(nil.message(), "NULL Payload", "nullptr == m_payload");
  EXPECT_REPORT_COND(nil.code(), "NULL Payload", "nullptr == m_payload");
  EXPECT_REPORT_COND(nil.messageOnly(), "NULL Payload", "nullptr == m_payload");
  tqtest::CReturningHandler returning;
  EXPECT_STREQ("", nil.module());
  EXPECT_EQ(0u, nil.line());
}

TEST(CError, CopiesShareOneRecordAndMovesTakeIt) {
  CError a = Make("a");
  CError b = a;
  EXPECT_EQ(a.slotIndex(), b.slotIndex());
  EXPECT_EQ(1, a.references());
  b = b;  // self-assignment changes nothing
  EXPECT_EQ(1, a.references());
  b = a;  // another handle of the same record
  EXPECT_EQ(1, a.references());
  CError c(std::move(b));
  EXPECT_TRUE(b.isNIL());
  EXPECT_EQ(1, a.references());
  CError d = Make("d");
  d = std::move(c);
  EXPECT_TRUE(c.isNIL());
  EXPECT_EQ(a.slotIndex(), d.slotIndex());
  EXPECT_EQ(1, a.references());
}

TEST(CError, ErrorFormatUsesAPerThreadBufferPerArgumentList) {
  const char* text = CError::ErrorFormat("Not found [%s]", "key");
  EXPECT_STREQ("Not found [key]", text);
  const char* number = CError::ErrorFormat("%d items", 3);
  EXPECT_STREQ("3 items", number);
  EXPECT_STREQ("Not found [key]", text);  // another argument list, another buffer
  const std::string big(20000, 'y');
  EXPECT_EQ(CError::kERRORFORMATBUFFERSIZE - 1, std::strlen(CError::ErrorFormat("%s", big.c_str())));
}

// The parser must agree with a whole-text match of the documented expression.
TEST(CError, ParseErrorMessageTable) {
  struct Case {
    std::string text;
    unsigned int line;
    std::string module, function, message;
  } cases[] = {
      {"L=12,M=m,F=f,E=e", 12, "m", "f", "e"},
      {"L=12,M=m,F=f,E=x,E=y", 12, "m", "f,E=x", "y"},
      {"L=abc,M=m,F=f,E=e", 0, "m", "f", "e"},
      {"L=1,M=a,M=b,F=f,E=e", 1, "b", "f", "e"},
      {"L=7,M=m,F=f,E=e,M=z", 7, "m", "f", "e,M=z"},
      {"L= 42x,M=m,F=f,E=e", 42, "m", "f", "e"},
      {"L=+5,M=m,F=f,E=e", 5, "m", "f", "e"},
      {"L=-1,M=m,F=f,E=e", 4294967295u, "m", "f", "e"},
      {"L=-2,M=m,F=f,E=e", 4294967294u, "m", "f", "e"},
      {"L=4294967295,M=m,F=f,E=e", 4294967295u, "m", "f", "e"},
      {"L=99999999999,M=m,F=f,E=e", 4294967295u, "m", "f", "e"},
      {"L=3,M=m o,F=a::b,E=Not found [k], 100%", 3, "m o", "a::b", "Not found [k], 100%"},
      {"", 0, "", "", ""},
      {"L=,M=m,F=f,E=e", 0, "", "", ""},
      {"L=1,M=,F=f,E=e", 0, "", "", ""},
      {"L=1,M=m,F=,E=e", 0, "", "", ""},
      {"L=1,M=m,F=f,E=", 0, "", "", ""},
      {"L=1,M=m,F=f,E=e\n", 0, "", "", ""},
      {"L=1,M=m\r,F=f,E=e", 0, "", "", ""},
      {"X=1,M=m,F=f,E=e", 0, "", "", ""},
      {" L=1,M=m,F=f,E=e", 0, "", "", ""},
      {"L=1,F=f,M=m,E=e", 0, "", "", ""},
  };
  const std::string oracle = "L=(.+),M=(.+),F=(.+),E=(.+)";
  for (const auto& c : cases) {
    const auto [line, module, function, message] = CError::ParseErrorMessage(c.text);
    EXPECT_EQ(c.line, line) << c.text;
    EXPECT_EQ(c.module, module) << c.text;
    EXPECT_EQ(c.function, function) << c.text;
    EXPECT_EQ(c.message, message) << c.text;
    std::vector<std::string> m;
    if (tqtest::RegexMatch(c.text, oracle, &m)) {
      EXPECT_EQ(m[2], module) << c.text;
      EXPECT_EQ(m[3], function) << c.text;
      EXPECT_EQ(m[4], message) << c.text;
    } else {
      EXPECT_EQ("", module) << c.text;
    }
  }
  // Texts built from separators and short parts, against the expression itself.
  std::mt19937 rng(5);
  const char* pieces[] = {",M=", ",F=", ",E=", "a", "7", ",M=", ",F=", ",E=", "a", ",", "=", "L="};
  int matched = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = "L=";
    const int count = 4 + static_cast<int>(rng() % 13);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    const auto [line, module, function, message] = CError::ParseErrorMessage(text);
    std::vector<std::string> m;
    if (tqtest::RegexMatch(text, oracle, &m)) {
      ++matched;
      ASSERT_EQ(m[2], module) << text;
      ASSERT_EQ(m[3], function) << text;
      ASSERT_EQ(m[4], message) << text;
    } else {
      ASSERT_EQ("", module + function + message) << text;
    }
  }
  EXPECT_GT(matched, 200);  // both outcomes are well represented
  CError e(4321, "core_x", "tqcore::CX::run", "Could not open [a.txt]", CError::kERROR, 0);
  const auto [line, module, function, message] = CError::ParseErrorMessage(e.message());
  EXPECT_EQ(e.line(), line);
  EXPECT_EQ(e.module(), module);
  EXPECT_EQ(e.function(), function);
  EXPECT_EQ(e.messageOnly(), message);
}

// 32769 errors may be alive; the next is a bug report and, with a returning handler, the NIL
// error. Records come back first in, first out.
TEST(CErrorPool, ExhaustionAndFirstInFirstOutReuse) {
  std::vector<CError> live;
  live.reserve(CError::kMAXLIVEERRORS + 1);
  for (uint64_t i = 0; i < CError::kMAXLIVEERRORS + 1; ++i) live.push_back(Make("live", static_cast<unsigned>(i)));
  EXPECT_FALSE(live.back().isNIL());
  {
    tqtest::CReturningHandler returning;
    CError extra = Make("one too many");
    EXPECT_TRUE(extra.isNIL());
    ASSERT_EQ(1u, tqtest::Reports().size());
    EXPECT_EQ("Error pool is empty", tqtest::Reports()[0].message);
    EXPECT_EQ("!gPoolImpl.hasObject()", tqtest::Reports()[0].condition);
    EXPECT_EQ("tqcore::CError::CError", tqtest::Reports()[0].function);
    EXPECT_EQ("core_error", tqtest::Reports()[0].module);
  }
  // Drop three records in the order 9, 2, 5: they are handed out again in that order.
  const uint64_t order[] = {live[9].slotIndex(), live[2].slotIndex(), live[5].slotIndex()};
  live[9] = CError();
  live[2] = CError();
  live[5] = CError();
  for (uint64_t expected : order) {
    live.push_back(Make("again"));
    EXPECT_EQ(expected, live.back().slotIndex());
  }
  // Copy-assigning A over the last handle of C gives C's record back to the pool.
  const uint64_t cSlot = live[7].slotIndex();
  live[7] = live[8];
  live.push_back(Make("reused"));
  EXPECT_EQ(cSlot, live.back().slotIndex());
}

// ---------------------------------------------------------------- results

tqcore::CExpected<int> Failing(const char* message) {
  TQ_TRACE_SCOPE("core_error_test::Failing");
  return TQ_ERROR(message);
}

TEST(CExpected, ValueResult) {
  tqcore::CExpected<int> v(5);
  EXPECT_FALSE(v.isError());
  EXPECT_EQ(5, v.get());
  EXPECT_TRUE(v.error().isNIL());
  int out = 0;
  v.toLog(out, 9);  // a value result never looks at the level
  EXPECT_EQ(5, out);
}

TEST(CExpected, GetOnErrorIsABugReport) {
  tqcore::CExpected<int> e = Failing("boom");
  EXPECT_REPORT_COND(e.get(), "Expected is not valid", "isError()");
  ASSERT_EQ(1u, tqtest::Reports().size());
  // Each instantiation of the template has its own module: "core_expected" or a numbered one.
  EXPECT_EQ(0u, tqtest::Reports()[0].module.rfind("core_expected", 0)) << tqtest::Reports()[0].module;
  EXPECT_EQ("tqcore::CExpected<int,tqcore::CError>::get", tqtest::Reports()[0].function);
  EXPECT_STREQ("boom", e.error().messageOnly());
}

TEST(CExpected, UninspectedErrorIsAnAbortReportNamingTheErrorsOrigin) {
  tqtest::CReturningHandler returning;
  std::string fullText;
  unsigned int line = 0;
  {
    tqcore::CExpected<int> e = Failing("dropped");
    EXPECT_TRUE(e.isError());  // testing is not handling
    tqcore::CExpected<int> moved(std::move(e));
    fullText = moved.error().message();
    line = moved.error().line();
    tqcore::CExpected<int> again = Failing("dropped");
    (void)again.isError();
  }
  ASSERT_EQ(1u, tqtest::Reports().size());  // the inspected and the moved-from ones stay quiet
  const tqtest::SReport& r = tqtest::Reports()[0];
  EXPECT_TRUE(r.isAbort);
  EXPECT_EQ("Error condition was not handled", r.condition);
  EXPECT_EQ(line, r.line);
  EXPECT_EQ("core_error_test", r.module);
  EXPECT_EQ("core_error_test::Failing", r.function);
  EXPECT_EQ(std::string("L=") + std::to_string(line) + ",M=core_error_test,F=core_error_test::Failing,E=dropped",
            r.message);
  EXPECT_EQ(fullText, r.message);
}

TEST(CExpected, MoveAssignmentReplacesAnErrorWithoutReport) {
  tqtest::CReturningHandler returning;
  {
    tqcore::CExpected<int> target = Failing("replaced");
    target = tqcore::CExpected<int>(3);
    EXPECT_EQ(3, target.get());
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(CExpected, ToLogWritesTheFullTextAtTheLevelAndToConsoleToStandardError) {
  std::vector<std::pair<uint8_t, std::string>> lines;
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  logger.setDisabled(false);
  ASSERT_TRUE(logger.open((tqtest::TempDir() + "/tolog.log").c_str(), 8, 4000));
  logger.setFormatter([&lines](FILE*, const tqcore::CLogItem& item, const char* text) {
    if ((item.size & 0xFFu) != tqcore::CCSLogger::kLEVEL_NONE) lines.emplace_back(item.size & 0xFFu, text);
  });
  int v = 7;
  tqcore::CExpected<int> e = Failing("50% done");
  e.toLog(v, 4);
  logger.flush();  // everything queued is written, then the logger refuses records
  logger.reset();
  logger.setDisabled(false);
  EXPECT_EQ(7, v);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(4, lines[0].first);
  EXPECT_EQ(std::string(e.error().message()), lines[0].second);

  tqcore::CExpected<int> bad = Failing("bad level");
  EXPECT_REPORT_COND(bad.toLog(v, 9), "Invalid log level", "true");
  (void)bad.error();

  tqcore::CExpected<int> shown = Failing("shown");
  testing::internal::CaptureStderr();
  shown.toConsole(v);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(shown.error().message()) + "\n", err);
  EXPECT_EQ(7, v);
}

// ---------------------------------------------------------------- reports of a child process

// Runs the probe with standard input an open pipe that never delivers anything, so a
// report that waited for input would hang here (the test then kills it and fails).
tqtest::SProcessResult RunProbe(const std::string& mode) {
  tqtest::SProcessResult result;
  const std::string errPath = tqtest::TempDir() + "/stderr.txt";
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string program = tqtest::BinPath("tq_core_error_probe");
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(mode.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    return result;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "probe " << mode << " waited for input";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(in[1]);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.err = tqtest::ReadFile(errPath);
  return result;
}

TEST(AbortReports, DroppedErrorResultEndsTheProcessWithTheReport) {
  const tqtest::SProcessResult r = RunProbe("drop");
  EXPECT_EQ(255, r.exitCode);
  const std::string report(
      "TqOrvantis - Abort Condition \\(PID=[0-9]+, THREAD=MAIN\\)\n"
      "== ABORT CONDITION DETECTED == @ [0-9]+ of probe::Fail in core_error_probe\n"
      "Error condition was not handled\n"
      "L=[0-9]+,M=core_error_probe,F=probe::Fail,E=Probe failure\n\n");
  EXPECT_TRUE(tqtest::RegexMatch(r.err, report)) << r.err;
}

// The pool's 79 MB are zero-initialised data that only the records taken ever touch.
TEST(CErrorPool, AnIdleProcessDoesNotTouchThePool) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer shadow memory dominates the resident size";
#endif
  const tqtest::SProcessResult r = tqtest::RunProcess({tqtest::BinPath("tq_core_error_probe"), "idle"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_LT(std::stol(r.out), 40000L) << r.out;  // kB
}

TEST(AbortReports, GetOnErrorWithExitOnBugEndsTheProcess) {
  const tqtest::SProcessResult r = RunProbe("get");
  EXPECT_EQ(255, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("== BUG CONDITION DETECTED == @ ")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("\nisError()\nExpected is not valid\n")) << r.err;
}

TEST(AbortReports, DefaultHandlerTexts) {
  const std::string pid = "\\(PID=[0-9]+, THREAD=";
  struct Case {
    const char* mode;
    std::string expected;  // regular expression over the whole standard error text
  } cases[] = {
      {"bug-exit", "TqOrvantis - Bug Condition " + pid + "MAIN\\)\n== BUG CONDITION DETECTED == @ 17 of f in m\ncond\nmsg\n"},
      {"abort-main",
       "TqOrvantis - Abort Condition " + pid + "MAIN\\)\n== ABORT CONDITION DETECTED == @ 17 of f in m\ncond\nmsg\n\n"},
      {"abort-worker", "TqOrvantis - Abort Condition " + pid +
                           "NOT-MAIN-THREAD\\)\n== ABORT CONDITION DETECTED == @ 17 of f in m\ncond\nmsg\n\n"},
  };
  for (const auto& c : cases) {
    const tqtest::SProcessResult r = RunProbe(c.mode);
    EXPECT_EQ(255, r.exitCode) << c.mode;
    EXPECT_TRUE(tqtest::RegexMatch(r.err, c.expected)) << c.mode << ":\n" << r.err;
  }
}

TEST(AbortHandlers, LambdaHandlerReturnsAndRegistrationKeepsTheCurrentOne) {
  std::vector<std::string> seen;
  tqcore::CAbort& mine = tqcore::CAbortFromLambda::Make(
      [&seen](const char* cond, const char* msg, unsigned int line, const char* module, const char* function) {
        seen.push_back(std::string(cond) + "|" + msg + "|" + std::to_string(line) + "|" + module + "|" + function);
      });
  tqcore::CAbort* previous = tqcore::CAbort::RegisterAbort(&mine);
  EXPECT_EQ(&mine, tqcore::CAbort::RegisterAbort(nullptr));
  EXPECT_EQ(&mine, &tqcore::CAbort::GetInstance());
  tqcore::CAbort::GetInstance().bug("c", "b", 3, "m", "f");
  tqcore::CAbort::GetInstance().abort("c", "a", 4, "m", "f");
  tqcore::CAbort::RegisterAbort(previous);
  EXPECT_EQ((std::vector<std::string>{"c|b|3|m|f", "c|a|4|m|f"}), seen);
}

}  // namespace
