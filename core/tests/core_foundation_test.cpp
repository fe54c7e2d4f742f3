#include <string>

#include "core_abort.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_foundation_test");

namespace {

TEST(Crc32OfData, KnownValues) {
  struct Case {
    std::string data;
    uint32_t seed;
    uint32_t expected;
  } cases[] = {
      {"abc", 0, 0xFAD63FD4u},
      {"123456789", 0, 0xFC4F2BE9u},
      {"abc", 0xFFFFFFFFu, 0xFCE58C51u},
      {"", 0, 0u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqcore::CRC32OfData(c.data.data(), c.data.size(), c.seed)) << c.data;
}

TEST(CError, MessageAndCode) {
  tqcore::CError e(12, "m", "f", "e", tqcore::CError::kERROR, 0);
  EXPECT_STREQ("L=12,M=m,F=f,E=e", e.message());
  EXPECT_EQ(tqcore::CRC32OfData("e", 1, 0x2F45A0E7u), e.code());
}

TEST(CExpected, ValueAndInspectedError) {
  tqcore::CExpected<int> v(5);
  EXPECT_FALSE(v.isError());
  EXPECT_EQ(5, v.get());
  TQ_TRACE_SCOPE("core_foundation_test::ValueAndInspectedError");
  tqcore::CExpected<int> e(TQ_ERROR("boom"));
  EXPECT_TRUE(e.isError());
  EXPECT_STREQ("boom", e.error().messageOnly());
}

TEST(CExpected, GetOnErrorIsReported) {
  TQ_TRACE_SCOPE("core_foundation_test::GetOnErrorIsReported");
  tqcore::CExpected<int> e(TQ_ERROR("boom"));
  EXPECT_REPORT_COND(e.get(), "Expected is not valid", "isError()");
  (void)e.error();
}

}  // namespace
