// The socket duplex link against a fake engine that registers the seven SOCKETIO operations,
// records what the link passes and runs each send step at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "acc_service_registry_fastlet.h"
#include "core_buffer_heap.h"
#include "core_service_manager.h"
#include "shm_duplex_link_sio.h"
#include "tq_test.h"

namespace {

using tqshm::CDuplexLinkSIO;
const std::vector<std::string> kNames = {"SOCKETIO::Setup",   "SOCKETIO::Listen",  "SOCKETIO::Cleanup",
                                         "SOCKETIO::Connect", "SOCKETIO::Monitor", "SOCKETIO::Send",
                                         "SOCKETIO::Recv"};

// The fake engine: a registry of its own (registered for the test) with the seven operations.
class SocketLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(manager().registerService(registry).isError()); }
  // The registry does not own what it holds: the fake engine takes its operations back.
  void TearDown() override {
    for (const std::string& name : kNames) {
      if (registry.contains(name)) {
        EXPECT_FALSE(registry.fastletRemove(name).isError());
      }
    }
    EXPECT_FALSE(manager().unregisterService(tqacc::CCSFastletRegistry::Type()).isError());
  }
  static tqcore::CCoreServiceManager& manager() { return tqcore::CCoreServiceManager::GetInstance(); }

  // Registers every operation except the one named `without`.
  void install(const std::string& without = std::string()) {
    auto add = [&](const std::string& name, auto fn) {
      if (name != without) {
        ASSERT_FALSE(registry.fastletAdd(name, fn, "fake-engine").isError());
      }
    };
    auto url = [this](const char* op) {
      return CDuplexLinkSIO::UrlFn([this, op](const std::string& u) -> tqcore::CExpected<bool> {
        calls.push_back(std::string(op) + " " + u);
        return true;
      });
    };
    add(kNames[0], url("Setup"));
    add(kNames[1], url("Listen"));
    add(kNames[2], url("Cleanup"));
    add(kNames[3], CDuplexLinkSIO::ConnectFn([this](const std::string& u, const std::string& h, unsigned short p) -> tqcore::CExpected<bool> {
          calls.push_back("Connect " + u + " " + h + " " + std::to_string(p));
          return true;
        }));
    add(kNames[4], CDuplexLinkSIO::MonitorFn([this](uint64_t a, uint64_t b, const std::function<void()>& step) -> tqcore::CExpected<bool> {
          calls.push_back("Monitor " + std::to_string(a) + " " + std::to_string(b));
          step();
          return true;
        }));
    add(kNames[5], CDuplexLinkSIO::SendFn([this](const std::string& t, const std::string& s, const tqcore::CBuffer& d) -> tqcore::CExpected<uint64_t> {
          tqcore::CBufferReader r(d);
          std::string bytes(d.countInBytes(), '\0');
          (void)r.readBytesAt(0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()).isError();
          sent.push_back(t + "|" + s + "|" + bytes);
          return d.countInBytes();
        }));
    add(kNames[6], CDuplexLinkSIO::RecvFn([this](const std::string& u, const CDuplexLinkSIO::EventFn& h) -> tqcore::CExpected<bool> {
          calls.push_back("Recv " + u);
          handler = h;
          return true;
        }));
  }
  void event(const std::string& a, const std::string& b, const std::string& name, const std::string& data = "") {
    tqcore::CBuffer d = data.empty() ? tqcore::CBuffer::NIL() : tqcore::CBuffer::AssumeInside(data.data(), data.size(), data.size());
    handler(a, b, name, d);
  }
  void feed(CDuplexLinkSIO& link, const std::string& message) {
    link.setGetDataToSend([message](tqcore::CUnsafeBufferWriter& w) -> uint64_t {
      w.append(message.c_str(), message.size());
      return message.size();
    });
    link.setOnDataSent([this](tqcore::CUnsafeBufferReader& r) { seen.push_back(r.countInBytes()); });
  }

  tqacc::CCSFastletRegistry registry;
  std::vector<std::string> calls;
  std::vector<std::string> sent;
  std::vector<uint64_t> seen;
  CDuplexLinkSIO::EventFn handler;
};

TEST_F(SocketLink, ClientUrlAndOrderOfCalls) {
  install();
  CDuplexLinkSIO link("h", 80, "tcp");
  link.monitor();  // before start: nothing
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(link.isNIL());
  std::vector<std::string> received;
  link.setOnDataReady([&](tqcore::CUnsafeBufferReader& r) { received.emplace_back(reinterpret_cast<const char*>(r.unsafeBytePtrAt(0)), r.countInBytes()); });
  ASSERT_FALSE(link.start().isError());
  EXPECT_FALSE(link.isNIL());
  EXPECT_EQ((std::vector<std::string>{"Setup tcp://LINK_TO_h_00080:0", "Recv tcp://LINK_TO_h_00080:0",
                                      "Connect tcp://LINK_TO_h_00080:0 h 80"}),
            calls);
  testing::internal::CaptureStderr();
  event("x", "y", "CONNECTION-REQUEST");
  event("x", "y", "SOMETHING");
  event("x", "y", "DATA", "hello");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ((std::vector<std::string>{"hello"}), received);
  feed(link, "abc");
  link.monitor();
  EXPECT_EQ((std::vector<std::string>{"tcp://LINK_TO_h_00080:0||abc"}), sent);
  EXPECT_EQ((std::vector<uint64_t>{3}), seen);
  calls.clear();
  link.shutdown();
  EXPECT_EQ((std::vector<std::string>{"Cleanup tcp://LINK_TO_h_00080:0"}), calls);
}

TEST_F(SocketLink, ServerKeepsTheConnectionsItAccepts) {
  install();
  CDuplexLinkSIO link(80, "0.0.0.0", "tcp");
  link.setOnConnection([](const std::string& id) { return id != "refused"; });
  ASSERT_FALSE(link.start().isError());
  EXPECT_EQ((std::vector<std::string>{"Listen tcp://0.0.0.0:80", "Recv tcp://0.0.0.0:80"}), calls);
  feed(link, "m1");
  link.monitor();  // no connection: the message is consumed and seen, but sent to nobody
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(1u, seen.size());
  event("", "c1", "CONNECTION-REQUEST");
  event("", "refused", "CONNECTION-REQUEST");
  event("refused", "", "CONNECTION-CLOSE");
  link.monitor();
  EXPECT_EQ((std::vector<std::string>{"c1||m1"}), sent);
  event("c1", "", "RECEIVE-ERROR");
  sent.clear();
  link.monitor();
  EXPECT_TRUE(sent.empty());
  testing::internal::CaptureStderr();
  event("a", "b", "PING");
  EXPECT_EQ("[DPSIO]: UNKNOWN FROM SocketIO: PING\n", testing::internal::GetCapturedStderr());
}

TEST_F(SocketLink, MissingOperationStopsTheStart) {
  for (const std::string& missing : kNames) {
    install(missing);
    CDuplexLinkSIO link("h", 1, "tcp");
    auto started = link.start();
    ASSERT_TRUE(started.isError()) << missing;
    EXPECT_STREQ("No fastlets: is SocketIO engine installed?", started.error().messageOnly());
    link.monitor();
    link.shutdown();
    EXPECT_TRUE(calls.empty()) << missing;
    for (const std::string& name : kNames) {
      if (registry.contains(name)) {
        ASSERT_FALSE(registry.fastletRemove(name).isError());
      }
    }
  }
}

TEST_F(SocketLink, EngineErrorEndsTheStart) {
  install();
  ASSERT_FALSE(registry.fastletRemove("SOCKETIO::Connect").isError());
  ASSERT_FALSE(registry.fastletAdd("SOCKETIO::Connect",
                                   CDuplexLinkSIO::ConnectFn([](const std::string&, const std::string&, unsigned short) -> tqcore::CExpected<bool> {
                                     TQ_TRACE_MODULE("fake_engine");
                                     TQ_TRACE_SCOPE("fake::Connect");
                                     return TQ_ERROR("Connection refused");
                                   }),
                                   "fake-engine")
                   .isError());
  CDuplexLinkSIO link("h", 2, "tcp");
  auto started = link.start();
  ASSERT_TRUE(started.isError());
  EXPECT_STREQ("Connection refused", started.error().messageOnly());
  calls.clear();
  link.monitor();
  link.shutdown();
  EXPECT_TRUE(calls.empty());
}

TEST(SocketLinkObject, MovedFromLinkReports) {
  CDuplexLinkSIO link("h", 3, "tcp");
  CDuplexLinkSIO target(std::move(link));
  EXPECT_FALSE(target.isNIL());
  EXPECT_REPORT_COND(link.monitor(), "NULL implementation pointer", "nullptr == m_pImpl");
}

}  // namespace
