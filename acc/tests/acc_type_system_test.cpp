#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acc_type_system.h"
#include "core_framework.h"
#include "core_trace.h"
#include "tq_test.h"

namespace {

TEST(AccInfo, VersionRecord) {
  const auto& info = tqacc::CInfo::GetInstance();
  EXPECT_EQ(0x090C0000u, info.versionNumber());
  const char* version = info.versionString();
  EXPECT_EQ(0, std::strncmp(version, "9.12.0-", 7)) << version;
  EXPECT_GT(std::strlen(version), 7u);
  EXPECT_LT(std::strlen(version), 128u);
  EXPECT_EQ(version, info.versionString());
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_EQ(info.tagString(), info.tagString());
}

TEST(AccInfo, VerifyGTTable) {
  struct Case {
    uint32_t a, b, c, d;
    bool expected;
  } cases[] = {
      {0, 0, 12, 9, true},  {9, 12, 0, 0, false}, {0, 255, 12, 9, false}, {0, 0, 11, 9, false},
      {1, 0, 12, 9, false}, {0, 0, 12, 8, false}, {0x100, 0x200, 0x30C, 0x409, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqacc::CInfo::VerifyGT(c.a, c.b, c.c, c.d)) << c.a << "," << c.b << "," << c.c << ","
                                                                        << c.d;
}

// Libraries enter the table as they load: the core first, the math library (when this
// process loads it) before the acceleration library.
TEST(AccInfo, RegisteredAsSubFrameworkAfterItsDependencies) {
  std::vector<std::string> names;
  int accRecords = 0;
  tqcore::CFramework::EnumerateSubFrameworks(
      [&](const std::string& name, uint32_t v, const std::string& version, const std::string& tags) {
        names.push_back(name);
        if (name == "ACC") {
          ++accRecords;
          EXPECT_EQ(0x090C0000u, v);
          EXPECT_EQ(0u, version.rfind("9.12.0-", 0)) << version;
          EXPECT_EQ("NO-TI/", tags);
        }
      });
  EXPECT_EQ(1, accRecords);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ("CORE", names[0]);
  const auto acc = std::find(names.begin(), names.end(), "ACC");
  const auto math = std::find(names.begin(), names.end(), "MATH");
  EXPECT_TRUE(math == names.end() || math < acc);
}

// Load-time statics are built in the module order of the library's source list.
TEST(AccInfo, ModuleRecordsInLoadOrder) {
  const char* order[] = {"acc_image2d_raster", "acc_pixel_types", "acc_pixel_query",  "acc_pixel_query_ex", "acc_pixel2float32",
                         "acc_pixel2uint16",  "acc_pixel2uint8",  "acc_pixelPow",       "acc_pixelPow64",
                         "acc_pixel_diff",    "acc_pixelLogToPow", "acc_pixel_sum",     "acc_pixel_mul",
                         "acc_pixel_mul_complex", "acc_pixel_div", "acc_shape", "acc_layer_model",
                         "acc_service_registry_fastlet", "acc_fastlet_abstract", "acc_type_system"};
  uint32_t previous = 0;
  for (const char* name : order) {
    const uint32_t ordinal = tqcore::Module(name).ordinal();
    EXPECT_GT(ordinal, previous) << name;
    EXPECT_STREQ(name, tqcore::Module(name).modName());
    previous = ordinal;
  }
}

TEST(AccInfo, VersionsProgramListsAcc) {
  const auto result = tqtest::RunProcess({tqtest::BinPath("tq_versions")});
  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("ACC versionNumber=0x90c0000 versionString=9.12.0-")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find(std::string(16, ' ') + "ACC | V=  9. 12.  0.  0 | ")) << result.out;
}

}  // namespace
