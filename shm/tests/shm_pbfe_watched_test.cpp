// The gate exchange in the watched role against a fake monitor that drives the two rings by
// hand: ring files, the pending reading attach, refusals applied and replaced, the exchange
// thread, shutdown and a second start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core_auth_module.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "shm_data_exchange_for_pbfe.h"
#include "shm_pbfe_test_support.h"
#include "tq_test.h"

namespace {

using tqshm::CCSDataExchangeForPBFE;
using tqshmtest::Control;
using tqshmtest::SEntry;

bool Allowed(uint32_t signature, uint32_t ordinal) {
  return tqcore::CTraceAuthModule::GetInstance().isAuthorized(signature, ordinal, "f", "m");
}

class PbfeWatched : public ::testing::Test {
 protected:
  void SetUp() override { globals().set<std::string>("working_dir", tqtest::TempDir()); }
  void TearDown() override { globals().set<std::string>("working_dir", "."); }
  static tqcore::CCSGlobals& globals() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  }
};

TEST_F(PbfeWatched, RefusalsArriveAndAreReplaced) {
  CCSDataExchangeForPBFE watched;
  EXPECT_TRUE(watched.isNIL());
  watched.exchange();
  testing::internal::CaptureStderr();
  auto started = watched.start("");
  ASSERT_FALSE(started.isError()) << started.error().message();
  const std::string segment = started.get();
  const size_t cut = segment.find("@@@");
  ASSERT_NE(std::string::npos, cut);
  const std::string a2b = segment.substr(0, cut);
  const std::string b2a = segment.substr(cut + 3);
  EXPECT_TRUE(tqtest::RegexSearch(a2b, "\\.PBFE\\.[0-9a-f]{8}\\.A2B\\.irb$")) << a2b;
  EXPECT_TRUE(tqtest::RegexSearch(b2a, "\\.PBFE\\.[0-9a-f]{8}\\.B2A\\.irb$")) << b2a;
  // Both files have the ring's full size but hardly any blocks on disk.
  struct stat st {};
  ASSERT_EQ(0, ::stat(a2b.c_str(), &st));
  EXPECT_EQ(80ull + 8204ull * 524288ull, static_cast<unsigned long long>(st.st_size));
  EXPECT_LT(static_cast<long long>(st.st_blocks) * 512, 64ll * 1024 * 1024);

  tqcore::CIpcRingBuffer monitorTx(8204, 524288);
  tqcore::CIpcRingBuffer monitorRx(8204, 0);
  ASSERT_FALSE(monitorTx.attachForWriting(b2a, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING).isError());
  ASSERT_FALSE(monitorRx.attachForReading(a2b).isError());
  watched.exchange();
  watched.exchange();  // one thread however often it is asked

  monitorTx.push(*tqshmtest::Block(tqshmtest::kAUTH, 0, {{Control(0, 3), 0x99}}));  // number 0 is never taken
  monitorTx.push(*tqshmtest::Block(tqshmtest::kAUTH, 1,
                                   {{Control(0, 3), 0xABC}, {Control(0, 4), 0xDEF}, {Control(1, 4), 0xDEF},
                                    {Control(1, 5), 0x123}, {Control(0, 5), 0}}));
  ASSERT_TRUE(tqshmtest::Eventually([] { return !Allowed(0xABC, 3); }));
  EXPECT_TRUE(Allowed(0x99, 3));
  EXPECT_TRUE(Allowed(0xDEF, 4));
  EXPECT_TRUE(Allowed(0xABC, 4));
  EXPECT_FALSE(Allowed(0xABC, 3 + 16384));  // ordinals count modulo 16384
  // A later block replaces every refusal.
  monitorTx.push(*tqshmtest::Block(tqshmtest::kAUTH, 2, {{Control(0, 9), 0x55}}));
  ASSERT_TRUE(tqshmtest::Eventually([] { return !Allowed(0x55, 9); }));
  EXPECT_TRUE(Allowed(0xABC, 3));

  watched.shutdown();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[DE4PBFE\\]: For thread 3, added UNAUTHORIZED 0x00000abc \\(Unknown\\)\n")) << err;
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[DE4PBFE\\]: >MONITORED< \\(")) << err;
  EXPECT_FALSE(tqtest::RegexSearch(err, "0x00000099")) << err;
  EXPECT_TRUE(Allowed(0x55, 9));  // the default module is back
  EXPECT_FALSE(watched.isNIL());
  EXPECT_EQ(segment, watched.segmentName());
  watched.shutdown();  // nothing more

  // Started again, the exchange runs again (the old stop request does not end the new thread).
  auto again = watched.start("");
  ASSERT_FALSE(again.isError()) << again.error().message();
  const std::string b2a2 = again.get().substr(again.get().find("@@@") + 3);
  tqcore::CIpcRingBuffer monitorTx2(8204, 524288);
  ASSERT_FALSE(monitorTx2.attachForWriting(b2a2, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING).isError());
  watched.exchange();
  monitorTx2.push(*tqshmtest::Block(tqshmtest::kAUTH, 1, {{Control(0, 2), 0x77}}));
  EXPECT_TRUE(tqshmtest::Eventually([] { return !Allowed(0x77, 2); }));
  watched.shutdown();
  EXPECT_TRUE(Allowed(0x77, 2));
}

TEST_F(PbfeWatched, MonitorOnlyOperations) {
  CCSDataExchangeForPBFE service;
  testing::internal::CaptureStderr();
  service.authorizationsChangeTx();
  ASSERT_FALSE(service.start("").isError());
  service.authorizationsChangeTx();
  service.shutdown();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[DE4PBFE\\]: NOT INITIALIZED YET\\.\n")) << err;
  EXPECT_TRUE(tqtest::RegexSearch(err, "\\[DE4PBFE\\]: MONITORED CANNOT UPDATE AUTHORIZATIONS\\.\n")) << err;
}

}  // namespace
