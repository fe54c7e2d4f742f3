#include <cstring>
#include <string>
#include <vector>

#include "core_framework.h"
#include "tq_test.h"

namespace {

TEST(CInfo, VersionRecord) {
  const auto& info = tqcore::CInfo::GetInstance();
  EXPECT_EQ(0x0D100000u, info.versionNumber());
  const char* version = info.versionString();
  EXPECT_EQ(0, std::strncmp(version, "13.16.0-", 8)) << version;
  EXPECT_GT(std::strlen(version), 8u);
  EXPECT_EQ(version, info.versionString());
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_EQ(info.tagString(), info.tagString());
}

TEST(CInfo, VerifyGTWindow) {
  struct Case {
    uint32_t b0, b1, b2, b3;
    bool expected;
  } cases[] = {
      {0, 0, 16, 13, true},
      {0, 0, 15, 13, false},
      {0, 255, 16, 13, false},
      {0x100, 0x100, 0x110, 0x10D, true},  // only the low bytes count
      {1, 0, 16, 13, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqcore::CInfo::VerifyGT(c.b0, c.b1, c.b2, c.b3)) << c.b0 << "," << c.b1 << "," << c.b2;
}

TEST(CFramework, CoreIsRegisteredFirst) {
  std::vector<std::string> names;
  std::vector<uint32_t> versions;
  const uint64_t count = tqcore::CFramework::EnumerateSubFrameworks(
      [&](const std::string& name, uint32_t v, const std::string& version, const std::string& tags) {
        names.push_back(name);
        versions.push_back(v);
        if (name == "CORE") {
          EXPECT_EQ(std::string(tqcore::CInfo::GetInstance().versionString()), version);
          EXPECT_EQ("NO-TI/", tags);
        }
      });
  ASSERT_GE(count, 1u);
  EXPECT_EQ(count, names.size());
  EXPECT_EQ("CORE", names.front());
  EXPECT_EQ(0x0D100000u, versions.front());
  EXPECT_EQ(count, tqcore::CFramework::EnumerateSubFrameworks(tqcore::CFramework::EnumerateFn()));
}

TEST(CFramework, InfoLines) {
  const std::string info = tqcore::CFramework::GetFrameworkInfo();
  const std::string expected = std::string(16, ' ') + "CORE | V= 13. 16.  0.  0 | " +
                               std::string(34 - std::strlen(tqcore::CInfo::GetInstance().versionString()), ' ') +
                               tqcore::CInfo::GetInstance().versionString() + " | NO-TI/\n";
  EXPECT_EQ(expected, info.substr(0, expected.size()));
}

TEST(CFrameworkDeathTest, SecondRegistrationEndsProcess) {
  EXPECT_EXIT(tqcore::CFramework::RegisterSubFramework("CORE", 1, "x", "y"), ::testing::ExitedWithCode(1),
              "\\[FRAMEWORK\\]: CRITICAL, sub-framework CORE already accounted for\\.");
}

}  // namespace
