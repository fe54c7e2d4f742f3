// Core-link manager and property publisher over a loopback transport of two byte queues.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_corelink_manager.h"
#include "core_property_publisher.h"
#include "core_service_manager.h"
#include "support/core_loopback_transport.h"
#include "tq_test.h"

namespace {

using tqcore::CCoreLinkPacket;
using tqcore::CCoreLinkProperty;
using tqcore::CCSCoreLink;
using tqcore::CCSCoreLinkManager;

CCSCoreLink& Link() { return tqcore::CCoreServiceManager::GetInstance().service<CCSCoreLink>(); }

// Unique names per test: the process's core link keeps its handlers for good.
std::string Unique(const std::string& stem) {
  static int counter = 0;
  return stem + std::to_string(++counter);
}

TEST(CoreLinkManager, TwoManagersDeliverGroupThenProperty) {
  tqtest::SLoopback wire;
  CCSCoreLinkManager sender(&wire.a), receiver(&wire.b);
  const std::string group = Unique("ui");
  std::vector<std::string> seen;
  ASSERT_TRUE(Link().registerGroup(group.c_str(), [&](const CCoreLinkProperty& p, const uint8_t*, uint64_t) {
    EXPECT_EQ(0u, p.u32Property);
    seen.push_back("group");
  }));
  ASSERT_TRUE(Link().registerProperty(group.c_str(), "python_status", "uint32",
                                      [&](const CCoreLinkProperty&, const uint8_t* payload, uint64_t size) {
                                        uint32_t v = 0;
                                        ASSERT_EQ(4u, size);
                                        std::memcpy(&v, payload, 4);
                                        seen.push_back("value=" + std::to_string(v));
                                      }));
  const uint32_t value = 7;
  ASSERT_TRUE(sender.scheduleForSending(sender.packetMake(group.c_str(), "python_status", "uint32", &value, 4)));
  EXPECT_TRUE(seen.empty());
  testing::internal::CaptureStderr();
  sender.loopBody();
  EXPECT_TRUE(seen.empty());
  receiver.loopBody();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"group", "value=7"}), seen);
  EXPECT_EQ(std::vector<uint64_t>{256}, wire.a.transmitSizes);
  EXPECT_EQ(1, wire.a.monitors);
  EXPECT_EQ(1, wire.b.receives);
}

TEST(CoreLinkManager, TenPacketsInOrderAndClear) {
  tqtest::SLoopback wire;
  CCSCoreLinkManager manager(&wire.a);
  std::vector<uint32_t> sequences;
  for (int i = 0; i < 10; ++i) {
    const CCoreLinkPacket p = manager.packetMake("g", "p", "t", "x", 1);
    sequences.push_back(p.u32Sequence);
    ASSERT_TRUE(manager.scheduleForSending(p));
  }
  manager.loopBody();
  ASSERT_EQ(10u, wire.aToB.size());
  for (size_t i = 0; i < 10; ++i) {
    CCoreLinkPacket p;
    std::memcpy(&p, wire.aToB[i].data(), sizeof(p));
    EXPECT_EQ(sequences[i], p.u32Sequence);
  }
  EXPECT_EQ(1, wire.a.receives);
  wire.aToB.clear();
  ASSERT_TRUE(manager.scheduleForSending(manager.packetMake("g", "p", "t", "x", 1)));
  manager.clearRingBuffer();
  manager.loopBody();
  EXPECT_TRUE(wire.aToB.empty());
}

TEST(CoreLinkManager, WithoutTransportNothingMoves) {
  CCSCoreLinkManager manager;
  EXPECT_EQ(nullptr, manager.communicationSystem());
  EXPECT_FALSE(manager.connect("id"));
  EXPECT_FALSE(manager.request({"prog"}));
  EXPECT_TRUE(manager.scheduleForSending(manager.packetMake("g", "p", "t", "x", 1)));
  manager.loopBody();
  // A packet scheduled without a transport was dropped, not queued.
  tqtest::SLoopback wire;
  manager.setup(&wire.a);
  manager.loopBody();
  EXPECT_TRUE(wire.aToB.empty());
  EXPECT_EQ(1, wire.a.monitors);
}

TEST(CoreLinkManager, ConnectRequestAndTransportErrors) {
  tqtest::SLoopback wire;
  CCSCoreLinkManager manager(&wire.a);
  EXPECT_FALSE(manager.connect(""));
  EXPECT_FALSE(manager.request({}));
  EXPECT_TRUE(wire.a.connects.empty());
  EXPECT_TRUE(wire.a.requests.empty());
  EXPECT_TRUE(manager.connect("link-1"));
  EXPECT_TRUE(manager.request({"render_server", "--config-file", "x"}));
  wire.a.failNext = true;
  EXPECT_FALSE(manager.connect("link-2"));
  EXPECT_FALSE(manager.request({"render_server"}));
  // A failed transmit does not stop the packets behind it.
  wire.a.failTransmitAt = 1;
  ASSERT_TRUE(manager.scheduleForSending(manager.packetMake("g", "p", "t", "1", 1)));
  ASSERT_TRUE(manager.scheduleForSending(manager.packetMake("g", "p", "t", "2", 1)));
  manager.loopBody();
  EXPECT_EQ(2u, wire.a.transmitSizes.size());
  EXPECT_EQ(1u, wire.aToB.size());
}

TEST(CoreLinkManager, FullSendQueueRefusesAndKeepsQueued) {
  tqtest::SLoopback wire;
  CCSCoreLinkManager manager(&wire.a);
  const CCoreLinkPacket p = manager.packetMake("g", "p", "t", "x", 1);
  for (int i = 0; i < 262143; ++i) ASSERT_TRUE(manager.scheduleForSending(p)) << i;
  EXPECT_FALSE(manager.scheduleForSending(p));
  manager.loopBody();
  EXPECT_EQ(262143u, wire.aToB.size());
}

TEST(PropertyPublisher, PublishesTextWithItsZero) {
  tqtest::SLoopback wire;
  auto& builtIn = tqcore::CCoreServiceManager::GetInstance().service<CCSCoreLinkManager>();
  builtIn.setup(&wire.a);
  tqcore::CPropertyPublisher publisher;
  publisher.publish("actor", "image_help", "help", "F1");
  publisher.publish("actor", "image_help", "help", "");
  builtIn.loopBody();
  builtIn.setup(nullptr);
  ASSERT_EQ(2u, wire.aToB.size());
  CCoreLinkPacket p;
  std::memcpy(&p, wire.aToB[0].data(), sizeof(p));
  EXPECT_EQ(3, p.u8Size);
  EXPECT_STREQ("F1", reinterpret_cast<const char*>(p.au1Payload));
  std::memcpy(&p, wire.aToB[1].data(), sizeof(p));
  EXPECT_EQ(1, p.u8Size);
  // Without a transport publishing is silent and sends nothing.
  publisher.publish("actor", "image_help", "help", "F2");
}

TEST(CoreLinkManager, BuiltInsExistAndRingsStayUntouched) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  EXPECT_TRUE(manager.exists("tqcore::CCSCoreLink"));
  EXPECT_TRUE(manager.exists("tqcore::CCSCoreLinkManager"));
  EXPECT_EQ(nullptr, manager.service<CCSCoreLinkManager>().communicationSystem());
  // Three 64 MiB rings exist in this process (the built-in link and manager, and this one);
  // their pages cost nothing until packets pass.
  CCSCoreLinkManager extra;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer shadow memory dominates the resident size";
#endif
  std::ifstream in("/proc/self/status");
  std::stringstream text;
  text << in.rdbuf();
  const std::string status = text.str();
  const size_t at = status.find("VmRSS:");
  ASSERT_NE(std::string::npos, at);
  const long rssKiB = std::stol(status.substr(at + 6));
  EXPECT_LT(rssKiB, 100 * 1024) << status.substr(at, 40);
}

}  // namespace
