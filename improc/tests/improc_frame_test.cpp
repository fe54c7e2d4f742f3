#include <string>
#include <vector>

#include "core_framework.h"
#include "core_trace.h"
#include "improc_info.h"
#include "tq_test.h"

namespace {

TEST(ImprocFrame, VersionRecord) {
  const auto& info = tqimproc::CInfo::GetInstance();
  EXPECT_EQ(0x02000000u, info.versionNumber());
  EXPECT_EQ(0u, std::string(info.versionString()).rfind("2.0.0-", 0));
  EXPECT_EQ(info.versionString(), tqimproc::CInfo::GetInstance().versionString());
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_EQ(info.tagString(), tqimproc::CInfo::GetInstance().tagString());
  EXPECT_TRUE(tqimproc::CInfo::VerifyGT(0, 0, 0, 2));
  EXPECT_FALSE(tqimproc::CInfo::VerifyGT(0, 1, 0, 2));
  EXPECT_TRUE(tqimproc::CInfo::VerifyGT(256, 256, 256, 258));  // each argument modulo 256
}

TEST(ImprocFrame, RegisteredOnceAsSubFramework) {
  int seen = 0;
  tqcore::CFramework::EnumerateSubFrameworks(
      [&seen](const std::string& name, uint32_t number, const std::string& version, const std::string& tags) {
        if (name != "IMPROC") return;
        ++seen;
        EXPECT_EQ(0x02000000u, number);
        EXPECT_EQ(tqimproc::CInfo::GetInstance().versionString(), version);
        EXPECT_EQ("NO-TI/", tags);
      });
  EXPECT_EQ(1, seen);
}

TEST(ImprocFrame, TraceModulesInLoadOrder) {
  const char* const order[] = {
      "improc_point_interpolator2d_bilinear", "improc_cspline", "improc_image_covariance", "improc_image_image_find",
      "improc_image_generatergb", "improc_image_improve", "improc_image_lowpassfilter", "improc_image_normalize",
      "improc_image_op_div", "improc_image_op_mul", "improc_image_op_sub", "improc_image_pad", "improc_image_remap",
      "improc_image_threshold", "improc_image_upscale", "improc_image_copy", "improc_image_derivative",
      "improc_tool"};
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  uint32_t last = 0;
  bool first = true;
  for (const char* name : order) {
    const tqcore::CCoreTraceModule* found = nullptr;
    for (auto* m : modules) {
      if (std::string(m->modName()) == name) found = m;
    }
    ASSERT_NE(nullptr, found) << name;
    if (!first) {
      EXPECT_LT(last, found->ordinal()) << name;
    }
    last = found->ordinal();
    first = false;
  }
}

}  // namespace
