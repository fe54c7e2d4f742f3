#include <string>

#include "core_framework.h"
#include "stream_info.h"
#include "tq_test.h"

TEST(StreamInfo, VersionRecord) {
  const auto& info = tqstream::CInfo::GetInstance();
  EXPECT_EQ(0x09010100u, info.versionNumber());
  EXPECT_EQ(0u, std::string(info.versionString()).rfind("9.1.1-", 0));
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_TRUE(tqstream::CInfo::VerifyGT(0, 1, 1, 9));
  EXPECT_FALSE(tqstream::CInfo::VerifyGT(0, 2, 1, 9));
}
