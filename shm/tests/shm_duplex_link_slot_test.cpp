// The shared-memory duplex link's message slots, seen from a fake parent attached to the same
// area: numbering, duplicate and foreign slots, lengths, refused sends, command-line look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shm_duplex_link_shm.h"
#include "shm_link_test_support.h"
#include "tq_test.h"

namespace {

using tqshm::CDuplexLink;
using tqshm::CDuplexLinkSHM;
using tqshmtest::Slot;

// A started child link over a fresh area, with a fake parent and a record of what it delivered.
class DuplexSlot : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = std::make_unique<tqshmtest::SFakeParent>(tqtest::TempDir() + "/link.SHM.00000000.shmf");
    link = std::make_unique<CDuplexLinkSHM>(parent->area);
    link->setOnDataReady([this](tqcore::CUnsafeBufferReader& r) {
      const auto* p = r.unsafeBytePtrAt(0);
      delivered.emplace_back(p, p + r.countInBytes());
    });
    auto started = link->start();
    ASSERT_FALSE(started.isError()) << started.error().message();
  }
  void TearDown() override {
    link.reset();
    parent.reset();
  }
  // Puts a slot for the child and runs one pass; the slot must have been free.
  void deliver(const std::vector<uint8_t>& slot) {
    ASSERT_NE(0u, parent->put(slot));
    link->monitor();
  }

  std::unique_ptr<tqshmtest::SFakeParent> parent;
  std::unique_ptr<CDuplexLinkSHM> link;
  std::vector<std::vector<uint8_t>> delivered;
};

TEST_F(DuplexSlot, ChildRoleAndReadiness) {
  EXPECT_TRUE(link->isListener());
  EXPECT_EQ(parent->area, link->processName());
  EXPECT_FALSE(link->isNIL());
  link->shutdown();
  EXPECT_TRUE(link->isNIL());
  link->shutdown();  // a second shutdown does nothing
  EXPECT_TRUE(link->isNIL());
}

TEST_F(DuplexSlot, IncomingSlotsInTurn) {
  struct Case {
    const char* what;
    std::vector<uint8_t> slot;
    bool delivered;
    size_t bytes;
  };
  const Case cases[] = {
      {"first message", Slot(tqshmtest::kDUPL, 5, 100), true, 100},
      {"same sequence again", Slot(tqshmtest::kDUPL, 5, 100), false, 0},
      {"foreign marker", Slot(0x58585858u, 9, 10), false, 0},
      {"TERM without the order's sequence", Slot(tqshmtest::kTERM, 77, 0), false, 0},
      {"next sequence after the foreign ones", Slot(tqshmtest::kDUPL, 6, 3), true, 3},
      {"lower sequence", Slot(tqshmtest::kDUPL, 2, 3), false, 0},
      {"length beyond the payload", Slot(tqshmtest::kDUPL, 7, 70000), true, 65512},
      {"empty message", Slot(tqshmtest::kDUPL, 8, 0), true, 0},
  };
  for (const Case& c : cases) {
    delivered.clear();
    deliver(c.slot);
    link->monitor();  // the same content read again reaches nobody
    ASSERT_EQ(c.delivered ? 1u : 0u, delivered.size()) << c.what;
    if (c.delivered) {
      EXPECT_EQ(c.bytes, delivered[0].size()) << c.what;
      EXPECT_EQ(std::vector<uint8_t>(c.bytes, 0x5A), delivered[0]) << c.what;
    }
  }
}

TEST_F(DuplexSlot, EmptyReceiverStillConsumes) {
  link->setOnDataReady(nullptr);
  deliver(Slot(tqshmtest::kDUPL, 3, 10));
  link->setOnDataReady([this](tqcore::CUnsafeBufferReader& r) { delivered.emplace_back(r.countInBytes(), 0); });
  deliver(Slot(tqshmtest::kDUPL, 3, 10));
  EXPECT_TRUE(delivered.empty());
  deliver(Slot(tqshmtest::kDUPL, 4, 10));
  EXPECT_EQ(1u, delivered.size());
}

TEST_F(DuplexSlot, OutgoingNumberingAndLengths) {
  std::vector<uint64_t> lengths = {10, 70000, 1};
  size_t next = 0;
  std::vector<uint64_t> seen;
  link->setGetDataToSend([&](tqcore::CUnsafeBufferWriter& w) -> uint64_t {
    if (next >= lengths.size()) return 0;
    const std::string text = "m" + std::to_string(next);
    w.append(text.c_str(), text.size());
    return lengths[next++];
  });
  link->setOnDataSent([&](tqcore::CUnsafeBufferReader& r) { seen.push_back(r.countInBytes()); });
  const uint64_t expectLength[] = {10, 65512, 1};
  for (uint64_t i = 0; i < 3; ++i) {
    link->monitor();
    const auto out = parent->take();
    EXPECT_EQ(tqshmtest::kDUPL, tqshmtest::SlotMarker(out));
    EXPECT_EQ(i + 1, tqshmtest::SlotSequence(out));
    EXPECT_EQ(expectLength[i], tqshmtest::SlotLength(out));
    EXPECT_EQ('m', out[24]);
  }
  EXPECT_EQ((std::vector<uint64_t>{10, 65512, 1}), seen);
}

TEST_F(DuplexSlot, RefusedSendAsTheAnswerSays) {
  int asked = 0;
  std::vector<CDuplexLink::Cycle> answers;
  link->setGetDataToSend([](tqcore::CUnsafeBufferWriter& w) -> uint64_t {
    w.append("x", 1);
    return 1;
  });
  // Answers for the attempts of the second message: any non-zero answer retries, 0 gives up.
  link->setOnBlockedSend([&]() -> CDuplexLink::Cycle {
    ++asked;
    if (asked == 1) return CDuplexLink::kCYCLE_STOP;  // first send: taken at once, answer unused
    if (asked < 5) return static_cast<CDuplexLink::Cycle>(2);
    return CDuplexLink::kCYCLE_STOP;
  });
  link->monitor();  // message 1 into the free slot
  EXPECT_EQ(1, asked);
  link->monitor();  // message 2 finds the slot occupied: retried three times, then dropped
  EXPECT_EQ(5, asked);
  auto out = parent->take();
  EXPECT_EQ(1u, tqshmtest::SlotSequence(out));
  link->monitor();  // message 3 goes into the slot that the parent emptied
  out = parent->take();
  EXPECT_EQ(3u, tqshmtest::SlotSequence(out));
}

TEST(DuplexLinkSHM, ExtractLinkID) {
  struct Case {
    std::vector<std::string> args;
    std::string id;
  };
  const Case cases[] = {
      {{"prog", "--shm-duplex-id", "A", "--shm-duplex-id", "B"}, "B"},
      {{"prog", "--shm-duplex-id"}, ""},
      {{"prog"}, ""},
      {{"--shm-duplex-id", "X", "more"}, "X"},
      {{"prog", "--shm-duplex-id", "--shm-duplex-id", "C"}, "--shm-duplex-id"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    EXPECT_EQ(c.id, CDuplexLinkSHM::ExtractLinkID(static_cast<int>(c.args.size()), argv.data()));
  }
  std::vector<std::string> args = {"prog", "--cfg-host-path", "/etc/x.cfg"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  EXPECT_EQ("/etc/x.cfg", CDuplexLinkSHM::ExtractCfgHostPath(3, argv));
  EXPECT_EQ("", CDuplexLinkSHM::ExtractLinkID(3, argv));
}

TEST(DuplexLinkSHM, EmptyAndMisusedLinks) {
  CDuplexLinkSHM empty;
  EXPECT_TRUE(empty.isNIL());
  EXPECT_EQ("", empty.processName());
  EXPECT_FALSE(empty.isListener());
  EXPECT_FALSE(empty.getDataToSend());
  EXPECT_FALSE(empty.onDataReady());
  EXPECT_FALSE(empty.onDataSent());
  EXPECT_FALSE(empty.onBlockedSend());
  empty.monitor();  // not attached: nothing happens

  CDuplexLinkSHM noArgs(std::vector<std::string>{});
  EXPECT_EQ("", noArgs.processName());
  EXPECT_TRUE(noArgs.isNIL());

  EXPECT_REPORT_COND(CDuplexLinkSHM link{std::string()}, "Empty connection identifier", "strConnID.empty()");
  CDuplexLinkSHM moved(std::string("area"));
  CDuplexLinkSHM target(std::move(moved));
  EXPECT_EQ("area", target.processName());
  EXPECT_REPORT_COND(moved.processName(), "NULL implementation pointer", "nullptr == m_pImpl");
}

TEST(DuplexLinkSHM, CallbackCopiesKeepTheirTarget) {
  CDuplexLinkSHM link;
  int which = 0;
  link.setOnBlockedSend([&]() { which = 1; return CDuplexLink::kCYCLE_RETRY; });
  auto copy = link.onBlockedSend();
  link.setOnBlockedSend([&]() { which = 2; return CDuplexLink::kCYCLE_STOP; });
  copy();
  EXPECT_EQ(1, which);
  link.onBlockedSend()();
  EXPECT_EQ(2, which);
}

TEST(DuplexLinkSHM, StartErrors) {
  CDuplexLinkSHM missing(tqtest::TempDir() + "/none.shmf");
  auto started = missing.start();
  ASSERT_TRUE(started.isError());
  EXPECT_TRUE(tqtest::RegexSearch(started.error().message(), "Could not open file")) << started.error().message();
  EXPECT_TRUE(missing.isNIL());
}

}  // namespace
