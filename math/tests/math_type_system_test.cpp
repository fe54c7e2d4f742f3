#include <cstring>
#include <string>
#include <vector>

#include "core_framework.h"
#include "core_trace.h"
#include "math_type_system.h"
#include "tq_test.h"

namespace {

TEST(MathInfo, VersionRecord) {
  const auto& info = tqmath::CInfo::GetInstance();
  EXPECT_EQ(0x040A0001u, info.versionNumber());
  EXPECT_EQ(67764225u, info.versionNumber());
  const char* version = info.versionString();
  EXPECT_EQ(0, std::strncmp(version, "4.10.0-", 7)) << version;
  EXPECT_GT(std::strlen(version), 7u);
  EXPECT_LT(std::strlen(version), 128u);
  EXPECT_EQ(version, info.versionString());
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_EQ(info.tagString(), info.tagString());
}

TEST(MathInfo, VerifyGTTable) {
  struct Case {
    uint32_t a, b, c, d;
    bool expected;
  } cases[] = {
      {1, 0, 10, 4, true},
      {0, 0, 10, 4, true},
      {2, 0, 10, 4, false},
      {0, 10, 4, 0, false},
      {0, 255, 10, 4, false},  // upper bound below the lower one
      {0, 255, 9, 4, false},
      {0x201, 0x300, 0x40A, 0x504, true},  // only the low bytes count
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqmath::CInfo::VerifyGT(c.a, c.b, c.c, c.d)) << c.a << "," << c.b << "," << c.c << ","
                                                                        << c.d;
}

TEST(MathInfo, RegisteredAsSubFrameworkAfterCore) {
  std::vector<std::string> names;
  tqcore::CFramework::EnumerateSubFrameworks(
      [&](const std::string& name, uint32_t v, const std::string& version, const std::string& tags) {
        names.push_back(name);
        if (name == "MATH") {
          EXPECT_EQ(0x040A0001u, v);
          EXPECT_EQ(std::string(tqmath::CInfo::GetInstance().versionString()), version);
          EXPECT_EQ("NO-TI/", tags);
        }
      });
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ("CORE", names[0]);
  EXPECT_EQ("MATH", names[1]);
  const std::string info = tqcore::CFramework::GetFrameworkInfo();
  const std::string mathLine = std::string(16, ' ') + "MATH | V=  4. 10.  0.  1 | ";
  EXPECT_NE(std::string::npos, info.find("\n" + mathLine)) << info;
}

TEST(MathInfo, ModuleRecordsInLoadOrder) {
  const char* order[] = {"math_vec2f",  "math_vec3f",  "math_vec4f",      "math_vec2i",    "math_vec2s",
                         "math_vec2us", "math_vec2u",  "math_vec3i",      "math_vec3s",    "math_vec3u",
                         "math_vec3us", "math_vec4i",  "math_vec2d",      "math_vec3d",    "math_vec4d",
                         "math_vec2z",  "math_vec3z",  "math_quaternion", "math_camera3d", "math_type_system",
                         "math_vec10d", "math_vec10f", "math_vec10i",     "math_vec10s",   "math_vec10u",
                         "math_vec10us"};
  uint32_t previous = 0;
  for (const char* name : order) {
    const uint32_t ordinal = tqcore::Module(name).ordinal();
    EXPECT_GT(ordinal, previous) << name;
    EXPECT_STREQ(name, tqcore::Module(name).modName());
    previous = ordinal;
  }
}

TEST(MathInfo, VersionsProgramListsTheFrameworks) {
  const auto result = tqtest::RunProcess({tqtest::BinPath("tq_versions")});
  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("MATH versionNumber=0x40a0001 versionString=4.10.0-")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find(" tagString=NO-TI/\n")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("== ORVANTIS FRAMEWORK COMPOSED OF:\n")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find(std::string(16, ' ') + "CORE | V= 13. 16.  0.  0 | "));
  EXPECT_NE(std::string::npos, result.out.find(std::string(16, ' ') + "MATH | V=  4. 10.  0.  1 | "));
}

}  // namespace
