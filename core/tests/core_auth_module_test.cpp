#include <atomic>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core_app.h"
#include "core_auth_module.h"
#include "core_crc.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_auth_module_test");

namespace {

using tqcore::CCoreTrace;
using tqcore::CTraceAuthModule;
using tqcore::CTraceAuthModuleFromLambda;

std::atomic<int> gRuns{0};

void Guarded() {
  TQ_TRACE_SCOPE("tqtest::Guarded");
  ++gRuns;
}

uint32_t SignatureOf(const char* function) {
  const std::string text = std::string("core_auth_module_test/") + function;
  return tqcore::CRC32OfData(text.data(), text.size(), CCoreTrace::kSIGNATURE_SEED);
}

// A module whose answers for tqtest::Guarded are scripted; everything else is allowed.
class CScripted : public CTraceAuthModule {
 public:
  bool isAuthorized(uint32_t signature, uint32_t ordinal, const char* fn, const char* mod) override {
    if (std::strcmp(fn, "tqtest::Guarded") != 0) return true;
    ++asked;
    lastSignature = signature;
    lastOrdinal = ordinal;
    EXPECT_STREQ("core_auth_module_test", mod);
    return refusals-- <= 0;
  }
  int refusals = 0;
  int asked = 0;
  uint32_t lastSignature = 0;
  uint32_t lastOrdinal = 0;
};

class CoreAuthModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ___cm.setTracingEnabled(true);
    terminal().attach(file);
    mark = text().size();
  }
  void TearDown() override {
    CCoreTrace::EnablePBFE(false);
    CTraceAuthModule::ResetAuthModule();
    CTraceAuthModule::SetHandlingModeForUnauthorized(CTraceAuthModule::kMODE_HANG);
    ___cm.setTracingEnabled(false);
    terminal().attach(stdout);
    std::fclose(file);
  }
  static tqcore::CCSTerminal& terminal() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTerminal>();
  }
  std::string text() {
    std::fflush(file);
    return tqtest::ReadFile(path);
  }
  std::string printed() { return text().substr(mark); }

  std::string path = tqtest::TempDir() + "/terminal.out";
  FILE* file = std::fopen(path.c_str(), "w+b");
  size_t mark = 0;
};

TEST_F(CoreAuthModule, GateIsOffUnlessEnabled) {
  CScripted refusing;
  refusing.refusals = 1000;
  CTraceAuthModule::RegisterAuthModule(&refusing);
  EXPECT_FALSE(CCoreTrace::IsPBFEEnabled());
  const int before = gRuns;
  Guarded();
  EXPECT_EQ(before + 1, gRuns);
  EXPECT_EQ(0, refusing.asked);
  EXPECT_EQ("", printed());
}

TEST_F(CoreAuthModule, DefaultAuthorisesEverything) {
  CTraceAuthModule& first = CTraceAuthModule::GetInstance();
  EXPECT_EQ(&first, &CTraceAuthModule::GetInstance());
  EXPECT_TRUE(first.isAuthorized(1, 2, "f", "m"));
  CCoreTrace::EnablePBFE(true);
  Guarded();
  EXPECT_EQ("", printed());
}

TEST_F(CoreAuthModule, RegistrationReturnsThePreviousModule) {
  CTraceAuthModule* current = &CTraceAuthModule::GetInstance();
  CScripted scripted;
  EXPECT_EQ(current, CTraceAuthModule::RegisterAuthModule(nullptr));
  EXPECT_EQ(current, CTraceAuthModule::RegisterAuthModule(&scripted));
  EXPECT_EQ(&scripted, &CTraceAuthModule::GetInstance());
  EXPECT_EQ(&scripted, CTraceAuthModule::RegisterAuthModule(nullptr));
  CTraceAuthModule::ResetAuthModule();
  EXPECT_EQ(current, &CTraceAuthModule::GetInstance());
}

TEST_F(CoreAuthModule, AnnounceOnlyModeLetsTheCallRun) {
  CScripted scripted;
  scripted.refusals = 1;
  CTraceAuthModule::RegisterAuthModule(&scripted);
  CTraceAuthModule::SetHandlingModeForUnauthorized(static_cast<CTraceAuthModule::Mode>(5));
  CCoreTrace::EnablePBFE(true);
  const int before = gRuns;
  Guarded();
  EXPECT_EQ(before + 1, gRuns);
  EXPECT_TRUE(CCoreTrace::IsPBFEEnabled());
  EXPECT_EQ(SignatureOf("tqtest::Guarded"), scripted.lastSignature);
  char line[256];
  std::snprintf(line, sizeof(line), "** PBFE ENGAGED, Authorization Failed for %s/%s (sig=0x%08x, tho=%05u)\r\n",
                "tqtest::Guarded", "core_auth_module_test", scripted.lastSignature, scripted.lastOrdinal);
  const std::string out = printed();
  EXPECT_NE(std::string::npos, out.find(line)) << out;
  EXPECT_EQ(std::string::npos, out.find("HANG"));
}

TEST_F(CoreAuthModule, HangModeAsksAgainUntilAuthorised) {
  CScripted scripted;
  scripted.refusals = 3;  // the scope's question, then two refusals while holding
  CTraceAuthModule::RegisterAuthModule(&scripted);
  CCoreTrace::EnablePBFE(true);
  const int before = gRuns;
  Guarded();
  EXPECT_EQ(before + 1, gRuns);
  EXPECT_EQ(4, scripted.asked);
  const std::string out = printed();
  const size_t engaged = out.find("** PBFE ENGAGED");
  const size_t waiting = out.find("** PBFE MODE: HANG, Waiting...\r\n");
  const size_t recovered = out.find("** PBFE DISENGAGED, Recovering execution...\r\n");
  EXPECT_LT(engaged, waiting);
  EXPECT_LT(waiting, recovered);
  EXPECT_NE(std::string::npos, recovered);
}

TEST_F(CoreAuthModule, AbortModeReportsThroughTheAbortHandler) {
  CScripted scripted;
  scripted.refusals = 1;
  CTraceAuthModule::RegisterAuthModule(&scripted);
  CTraceAuthModule::SetHandlingModeForUnauthorized(CTraceAuthModule::kMODE_ABORT);
  CCoreTrace::EnablePBFE(true);
  EXPECT_REPORT_COND(Guarded(), "Unauthorized execution", "PBFE");
}

TEST_F(CoreAuthModule, MakeReplacesTheModuleItMadeBefore) {
  int calls = 0;
  CTraceAuthModule& first = CTraceAuthModuleFromLambda::Make([&](uint32_t, uint32_t, const char*, const char*) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(first.isAuthorized(0, 0, "", ""));
  EXPECT_EQ(1, calls);
  CTraceAuthModule& second = CTraceAuthModuleFromLambda::Make(nullptr);
  EXPECT_THROW(second.isAuthorized(0, 0, "", ""), std::bad_function_call);
  CTraceAuthModuleFromLambda::Make([](uint32_t, uint32_t, const char*, const char*) { return true; });
}

TEST_F(CoreAuthModule, FunctionDatabaseNamesTheRecordedSignatures) {
  Guarded();
  char cwd[4096];
  ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(0, ::chdir(tqtest::TempDir().c_str()));
  const bool saved = CCoreTrace::SavePBFEDatabase();
  ASSERT_EQ(0, ::chdir(cwd));
  ASSERT_TRUE(saved);
  const std::string db = tqtest::ReadFile(tqtest::TempDir() + "/" + tqcore::CApp::Name() + ".af_db");
  char forward[128], backward[128];
  const uint32_t signature = SignatureOf("tqtest::Guarded");
  std::snprintf(forward, sizeof(forward), "\"core_auth_module_test/tqtest::Guarded\"=%08x\n", signature);
  std::snprintf(backward, sizeof(backward), "%08x=\"core_auth_module_test/tqtest::Guarded\"\n", signature);
  const size_t f = db.find(forward);
  const size_t b = db.find(backward);
  ASSERT_NE(std::string::npos, f) << db.substr(0, 400);
  ASSERT_NE(std::string::npos, b);
  EXPECT_LT(f, b);
}

}  // namespace
