#include <string>

#include "core_app.h"
#include "tq_test.h"

namespace {

using tqcore::CApp;

TEST(CApp, FreshProcessValuesAndExitRunOrder) {
  auto result = tqtest::RunProcess({tqtest::BinPath("tq_core_services_probe"), "app"});
  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ("name=APPWITHNONAME key9=1024 key12=67108864 blocked=0 quit=0\natexit A\natexit B\natexit C\n", result.out);
}

TEST(CApp, NumericKeysOutOfRangeAreReports) {
  EXPECT_EQ(0u, CApp::GetNumericKey(1023));
  EXPECT_EQ(0u, CApp::GetNumericKey(0));
  EXPECT_REPORT_COND(CApp::GetNumericKey(1024), "Out of keys", "key_id >= TQ_CORE_ARRAY_SIZE(gaNumericKeys)");
  EXPECT_REPORT(CApp::SetNumericKey(1024, 1), "Out of keys");
  tqtest::CReturningHandler returning;
  EXPECT_EQ(0u, CApp::GetNumericKey(5000));
  CApp::SetNumericKey(1023, 7);
  EXPECT_EQ(7u, CApp::GetNumericKey(1023));
  CApp::SetNumericKey(1023, 0);
}

TEST(CApp, TextsAndMarks) {
  CApp::SetConfigurationFileName(nullptr);
  EXPECT_EQ("", CApp::ConfigurationFileName());
  EXPECT_TRUE(CApp::SetUnixStackSize(8388608));
  EXPECT_EQ(0u, CApp::GetUnixStackSize());
  EXPECT_EQ("Unix", CApp::OperatingSystem());
  const std::string version = CApp::VersionString();
  CApp::SetVersionString(version);
  EXPECT_EQ(version, CApp::VersionString());
  EXPECT_FALSE(version.empty());
}

TEST(CApp, AtExitRegisterAndUnregister) {
  EXPECT_FALSE(CApp::AtExitRegister("", [] {}));
  EXPECT_TRUE(CApp::AtExitRegister("core_app_test_a", [] {}));
  EXPECT_TRUE(CApp::AtExitRegister("core_app_test_a", [] {}));
  EXPECT_TRUE(CApp::AtExitRegister("core_app_test_b", [] {}));
  EXPECT_TRUE(CApp::AtExitUnregister("core_app_test_a"));
  EXPECT_FALSE(CApp::AtExitUnregister("core_app_test_a"));
  EXPECT_TRUE(CApp::AtExitUnregister("core_app_test_b"));
}

}  // namespace
