// Hardware-status word: Set and Clear bounds, and the notification packet on the core link.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "acc_corelink_capture.h"
#include "acc_corelink_hwnotify.h"
#include "core_buffer_reader.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CoreLinkWordHW;

using tqacctest::CCaptureTransport;

class AccHWNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    tqacc::CoreLinkWordHWClear(128);
    link().setup(&transport);
  }
  void TearDown() override {
    link().setup(nullptr);
    tqacc::CoreLinkWordHWClear(128);
  }
  static tqcore::CCSCoreLinkManager& link() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>();
  }
  CCaptureTransport transport;
};

TEST_F(AccHWNotify, PacketCarriesTheFirstElevenBytes) {
  tqacc::CoreLinkWordHWSet(1, 1);
  tqacc::CoreLinkWordHWSet(11, 1);  // written, but never sent
  tqacc::CoreLinkNotifyHW();
  link().loopBody();
  ASSERT_EQ(1u, transport.packets.size());
  const tqcore::CCoreLinkPacket& p = transport.packets[0];
  EXPECT_EQ(tqcore::CCoreLinkPacket::kMAGIC, p.u32Magic);
  EXPECT_EQ(tqcore::CCSCoreLink::NameCRC("qui"), p.u32Group);
  EXPECT_EQ(tqcore::CCSCoreLink::NameCRC("hw_proc_stats"), p.u32Property);
  EXPECT_EQ(tqcore::CCSCoreLink::NameCRC("bytes"), p.u32Type);
  ASSERT_EQ(11u, p.u8Size);
  const std::string file = tqtest::TempDir() + "/payload.bin";
  tqtest::WriteFile(file, std::string(reinterpret_cast<const char*>(p.au1Payload), p.u8Size));
  auto od = tqtest::RunProcess({"/usr/bin/od", "-An", "-tx1", file});
  ASSERT_EQ(0, od.exitCode) << od.err;
  EXPECT_EQ(" 00 01 00 00 00 00 00 00 00 00 00\n", od.out);
}

TEST_F(AccHWNotify, SequenceArgumentsCountNotifications) {
  const uint32_t before = tqacc::detail::CoreLinkNotifyHWCount();
  tqacc::CoreLinkNotifyHW();
  EXPECT_EQ(before + 1, tqacc::detail::CoreLinkNotifyHWCount());
  tqacc::CoreLinkNotifyHW();
  EXPECT_EQ(before + 2, tqacc::detail::CoreLinkNotifyHWCount());
  link().loopBody();
  EXPECT_EQ(2u, transport.packets.size());
}

TEST_F(AccHWNotify, ConcurrentNotifiersCountEveryNotification) {
  const uint32_t before = tqacc::detail::CoreLinkNotifyHWCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 25; ++i) {
        tqacc::CoreLinkWordHWSet(5, uint8_t(i));
        tqacc::CoreLinkNotifyHW();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(before + 100, tqacc::detail::CoreLinkNotifyHWCount());
}

TEST_F(AccHWNotify, SetAndClearBounds) {
  uint8_t* word = CoreLinkWordHW();
  ASSERT_NE(nullptr, word);
  for (int i = 0; i < 128; ++i) word[i] = 0xAB;
  tqacc::CoreLinkWordHWClear(0);
  EXPECT_EQ(0xAB, word[0]);
  tqacc::CoreLinkWordHWClear(127);
  EXPECT_EQ(0, word[0]);
  EXPECT_EQ(0, word[126]);
  EXPECT_EQ(0xAB, word[127]);
  tqacc::CoreLinkWordHWClear(128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(0, word[i]) << i;

  tqacc::CoreLinkWordHWSet(127, 1);
  EXPECT_EQ(1, word[127]);
  tqacc::CoreLinkWordHWSet(128, 1);
  tqacc::CoreLinkWordHWSet(~uint64_t(0), 1);
  int ones = 0;
  for (int i = 0; i < 128; ++i) ones += word[i] == 1;
  EXPECT_EQ(1, ones);

  word[3] = 7;
  EXPECT_REPORT_COND(tqacc::CoreLinkWordHWClear(129), "", "sz > sizeof(au1CoreLinkHW)");
  EXPECT_EQ(7, word[3]);
}

}  // namespace
