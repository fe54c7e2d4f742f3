// The gate exchange in the monitor role against a fake watched process that drives the two
// rings by hand: function database, call counting, authorisation blocks.
#include <gtest/gtest.h>

#include <string>

#include "core_property_io.h"
#include "shm_data_exchange_for_pbfe.h"
#include "shm_pbfe_test_support.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqshm::CCSDataExchangeForPBFE;
using tqshmtest::Control;
using tqshmtest::SEntry;

class PbfeMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tqtest::TempDir();
    a2b = dir + "/x.A2B.irb";
    b2a = dir + "/x.B2A.irb";
    ASSERT_FALSE(watchedTx.attachForWriting(a2b, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING).isError());
  }
  void start() {
    auto started = monitor.start(a2b + "@@@" + b2a);
    ASSERT_FALSE(started.isError()) << started.error().message();
    EXPECT_EQ(a2b + "@@@" + b2a, started.get());
    ASSERT_FALSE(watchedRx.attachForReading(b2a).isError());
  }
  void load(const std::string& content) {
    const std::string db = dir + "/app.af_db";
    tqtest::WriteFile(db, content);
    ASSERT_FALSE(monitor.databaseLoad(db).isError());
  }
  // The flags to send for one thread.
  void refuse(const std::string& thread, const std::vector<std::pair<std::string, bool>>& flags) {
    CProperties nested;
    for (const auto& f : flags) ASSERT_FALSE(tqcore::PSet<bool>(nested, f.first, f.second).isError());
    ASSERT_FALSE(tqcore::PSet<CProperties>(monitor.authorizations(), thread, nested).isError());
  }
  tqshmtest::SReadBlock sent() {
    tqshmtest::SReadBlock b;
    EXPECT_TRUE(tqshmtest::NextBlock(watchedRx, b));
    return b;
  }

  std::string dir, a2b, b2a;
  tqcore::CIpcRingBuffer watchedTx{8204, 524288};
  tqcore::CIpcRingBuffer watchedRx{8204, 0};
  CCSDataExchangeForPBFE monitor;
};

TEST_F(PbfeMonitor, CountsCallsAndSendsDecisions) {
  EXPECT_TRUE(monitor.isNIL());
  monitor.exchange();  // nothing before start
  load(
      "\"mod/fa\"=00000011\n\"mod/fb\"=12zz\n\"mod/fc\"=123456789\n\"mod/fd\"=zz\n\"mod/FE\"=0000000A\n"
      "\"nomodule\"=00000022\n\"mod/fa\"=00000099\n"
      "00000011=\"mod/fa\"\n");
  start();
  EXPECT_EQ(CCSDataExchangeForPBFE::kMONITOR, monitor.workingMode());
  const std::vector<SEntry> calls = {{Control(3, 5), 0x11}, {Control(2, 5), 0x11}, {Control(3, 6), 0x99},
                                     {Control(3, 6), 0}};
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 1, calls));
  testing::internal::CaptureStderr();
  monitor.exchange();
  const std::string err = testing::internal::GetCapturedStderr();
  const CProperties five = tqcore::PGet<CProperties>(monitor.functions(), "5", CProperties());
  const CProperties six = tqcore::PGet<CProperties>(monitor.functions(), "6", CProperties());
  EXPECT_EQ(2u, tqcore::PGet<uint64_t>(five, "mod/fa", 0));
  EXPECT_EQ(1u, tqcore::PGet<uint64_t>(six, "0x00000099", 0));
  EXPECT_TRUE(tqtest::RegexSearch(err, "THRORD=6, Symbol 0x00000099 not found!")) << err;
  // The first send (pending from the start) carries every flag, all letting the functions run.
  auto first = sent();
  EXPECT_EQ(tqshmtest::kAUTH, first.magic);
  EXPECT_EQ(1u, first.sequence);
  EXPECT_EQ((std::vector<SEntry>{{Control(1, 5), 0x11}}), first.entries);

  refuse("7", {{"mod/fb", true}, {"mod/fc", true}, {"mod/fd", true}, {"mod/FE", true}, {"mod/fa", false}});
  monitor.authorizationsChangeTx();
  monitor.exchange();
  auto second = sent();
  EXPECT_EQ(2u, second.sequence);
  // 12zz is 0x12, nine digits saturate, zz is 0 (sent as a removal), upper-case digits are no line.
  std::vector<SEntry> expect = {{Control(1, 5), 0x11}, {Control(0, 7), 0x12}, {Control(0, 7), 0xFFFFFFFFu},
                                {Control(1, 7), 0}, {Control(1, 7), 0x11}};
  auto sorted = [](std::vector<SEntry> v) {
    std::sort(v.begin(), v.end(), [](const SEntry& a, const SEntry& b) {
      return std::tie(a.control, a.signature) < std::tie(b.control, b.signature);
    });
    return v;
  };
  EXPECT_EQ(sorted(expect), sorted(second.entries));
  monitor.exchange();  // no change asked: nothing sent
  EXPECT_TRUE(watchedRx.isEmpty());
}

TEST_F(PbfeMonitor, BlocksThatAreNotTaken) {
  load("\"mod/fa\"=00000011\n00000011=\"mod/fa\"\n");
  start();
  std::vector<SEntry> one = {{Control(3, 1), 0x11}};
  std::vector<SEntry> many(1024, SEntry{Control(3, 1), 0x11});
  watchedTx.push(*tqshmtest::Block(tqshmtest::kAUTH, 1, one));         // wrong magic
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 2, one, 0));      // no entries
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 3, many, 1025));  // more than a block holds
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 0, one));         // not above the last taken
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 4, one));         // taken
  watchedTx.push(*tqshmtest::Block(tqshmtest::kFUNC, 4, one));         // same number again
  for (int i = 0; i < 4; ++i) monitor.exchange();  // two blocks per cycle
  const CProperties counts = tqcore::PGet<CProperties>(monitor.functions(), "1", CProperties());
  EXPECT_EQ(1u, tqcore::PGet<uint64_t>(counts, "mod/fa", 0));
}

TEST_F(PbfeMonitor, ManyDecisionsGoOutInSeveralBlocks) {
  std::string db;
  char line[64];
  for (unsigned i = 1; i <= 1500; ++i) {
    std::snprintf(line, sizeof(line), "\"m/f%u\"=%08x\n", i, i);
    db += line;
  }
  load(db);
  start();
  monitor.exchange();
  (void)sent();  // the initial, empty send
  std::vector<std::pair<std::string, bool>> flags;
  for (unsigned i = 1; i <= 1500; ++i) flags.emplace_back("m/f" + std::to_string(i), true);
  refuse("3", flags);
  monitor.authorizationsChangeTx();
  monitor.exchange();
  auto a = sent();
  auto b = sent();
  EXPECT_EQ(1024u, a.count);
  EXPECT_EQ(a.sequence + 1, b.sequence);
  ASSERT_EQ(477u, b.count);  // the continuation entry and the remaining 476
  EXPECT_EQ((SEntry{2u, 0x544E4F43u}), b.entries[0]);
}

TEST_F(PbfeMonitor, DatabaseFailuresAndSegmentNames) {
  auto missing = monitor.databaseLoad(dir + "/none.af_db");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Could not open database", missing.error().messageOnly());
  // Carriage returns leave every line unmatched: the monitor then knows no name.
  load("\"mod/fa\"=00000011\r\n00000011=\"mod/fa\"\r\n");
  start();
  refuse("1", {{"mod/fa", true}});
  testing::internal::CaptureStderr();
  monitor.exchange();
  EXPECT_TRUE(tqtest::RegexSearch(testing::internal::GetCapturedStderr(), "THRORD=1, Symbol mod/fa not found!"));

  CCSDataExchangeForPBFE other;
  auto bad = other.start("no-separator");
  ASSERT_TRUE(bad.isError());
  EXPECT_STREQ("Segment name without \"@@@\"", bad.error().messageOnly());
  EXPECT_FALSE(other.isStarted());
  auto absent = other.start(dir + "/a@@@" + dir + "/b");
  ASSERT_TRUE(absent.isError());
  EXPECT_TRUE(tqtest::RegexSearch(absent.error().messageOnly(), "Could not open file")) << absent.error().message();
  EXPECT_FALSE(other.isStarted());
  other.shutdown();
  EXPECT_FALSE(other.isNIL());  // the paths stay
}

}  // namespace
