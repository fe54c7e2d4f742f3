#include <gtest/gtest.h>

#include "core_abort.h"
#include "tq_test.h"

namespace tqtest::detail {
void OnReport(bool isAbort, const char* condition, const char* message, unsigned int line, const char* module,
              const char* function);
void BeginTest();
void EndTest();
}  // namespace tqtest::detail

namespace {

// Records bug and abort reports (and leaves the failing call) instead of halting the thread.
class CTestAbort final : public tqcore::CAbort {
 public:
  void bug(const char* condition, const char* message, unsigned int line, const char* module,
           const char* function) override {
    if (ShallExitOnBug()) {  // death tests: behave as the default handler does
      std::fprintf(stderr, "== BUG CONDITION DETECTED == @ %u of %s in %s\n%s\n%s\n", line, function, module,
                   condition, message);
      exit(-1);
    }
    tqtest::detail::OnReport(false, condition, message, line, module, function);
  }
  void abort(const char* condition, const char* message, unsigned int line, const char* module,
             const char* function) override {
    tqtest::detail::OnReport(true, condition, message, line, module, function);
  }
};

class CReportListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { tqtest::detail::BeginTest(); }
  void OnTestEnd(const ::testing::TestInfo&) override { tqtest::detail::EndTest(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  static CTestAbort handler;
  tqcore::CAbort::GetInstance();  // builds the default handler first, so ResetAbort works
  tqcore::CAbort::RegisterAbort(&handler);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CReportListener);
  return RUN_ALL_TESTS();
}
