#pragma once
// Shared pieces of the workspace and automaton tests: a core-link manager that records what
// it is asked instead of starting anything, a logger that keeps the texts of its records, and
// a fixture that puts both (and an empty configuration) in place of the built-in services.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "../src/qui_workspace_seam.h"

namespace quitest {

class CFakeLinkManager : public tqcore::CCSCoreLinkManager {
 public:
  void setup(tqcore::CCommunicationSystem* pCommunicationSystem) override {
    setupCalls.push_back(pCommunicationSystem);
    tqcore::CCSCoreLinkManager::setup(pCommunicationSystem);
  }
  bool request(const std::vector<std::string>& args) override {
    requests.push_back(args);
    order.push_back("request");
    return requestAnswer;
  }
  bool scheduleForSending(const tqcore::CCoreLinkPacket& packet) override {
    if (scheduleFailures > 0) {
      --scheduleFailures;
      return false;
    }
    scheduled.push_back(packet);
    order.push_back("schedule");
    return true;
  }
  void loopBody() override { ++loops; }

  std::vector<tqcore::CCommunicationSystem*> setupCalls;
  std::vector<std::vector<std::string>> requests;
  std::vector<tqcore::CCoreLinkPacket> scheduled;
  std::vector<std::string> order;
  bool requestAnswer = true;
  int scheduleFailures = 0;
  int loops = 0;
};

// Keeps each record's text; nothing reaches a file.
class CCaptureLogger : public tqcore::CCSLogger {
 public:
  std::pair<tqcore::CLogItem*, char*> askForItem(const tqcore::CCoreTrace&, const tqcore::CCoreTraceModule&,
                                                 uint8_t level) override {
    m_block.assign(sizeof(tqcore::CLogItem) + kTEXT, '\0');
    auto* pItem = reinterpret_cast<tqcore::CLogItem*>(m_block.data());
    pItem->size = level | (kTEXT << 8);
    return {pItem, m_block.data() + sizeof(tqcore::CLogItem)};
  }
  void enqueueForLogging(tqcore::CLogItem* pItem) override {
    if (pItem != nullptr) lines.emplace_back(reinterpret_cast<char*>(pItem) + sizeof(tqcore::CLogItem));
  }
  bool has(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line == text) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  static constexpr uint32_t kTEXT = 1024;
  std::vector<char> m_block;
};

inline uint64_t FakePid() { return 4242; }
inline std::string FakeLocalTime() { return "20240102_030405"; }

// Registers replacement in place of the service of that type.
inline void SwapService(const char* type, tqcore::CCoreService& replacement) {
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  auto removed = services.unregisterService(type);
  ASSERT_FALSE(removed.isError()) << removed.error().message();
  auto added = services.registerService(replacement);
  ASSERT_FALSE(added.isError()) << added.error().message();
}

// Puts the fake manager, the capturing logger and an empty configuration in place of the
// built-in ones while a test runs (over the fixture Base).
template <class Base>
class CLinkFixtureT : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    auto& services = tqcore::CCoreServiceManager::GetInstance();
    m_pManager = &services.service<tqcore::CCSCoreLinkManager>();
    m_pLogger = &services.service<tqcore::CCSLogger>();
    m_pConfiguration = &services.service<tqcore::CCSConfiguration>();
    Swap(tqcore::CCSCoreLinkManager::Type(), manager);
    Swap(tqcore::CCSLogger::Type(), logger);
    Swap(tqcore::CCSConfiguration::Type(), configuration);
    tqqui::detail::SetWorkspaceStampForTesting(&FakePid, &FakeLocalTime);
  }
  void TearDown() override {
    tqqui::detail::SetWorkspaceStampForTesting(nullptr, nullptr);
    Globals().set<bool>("disable-render_server", false);
    Swap(tqcore::CCSConfiguration::Type(), *m_pConfiguration);
    Swap(tqcore::CCSLogger::Type(), *m_pLogger);
    Swap(tqcore::CCSCoreLinkManager::Type(), *m_pManager);
    Base::TearDown();
  }
  static void Swap(const char* type, tqcore::CCoreService& replacement) { SwapService(type, replacement); }
  static tqcore::CCSGlobals& Globals() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  }

  CFakeLinkManager manager;
  CCaptureLogger logger;
  tqcore::CCSConfiguration configuration;

 private:
  tqcore::CCSCoreLinkManager* m_pManager = nullptr;
  tqcore::CCSLogger* m_pLogger = nullptr;
  tqcore::CCSConfiguration* m_pConfiguration = nullptr;
};

using CLinkFixture = CLinkFixtureT<::testing::Test>;

// True when the packet carries these names and exactly these payload bytes.
inline ::testing::AssertionResult PacketIs(const tqcore::CCoreLinkPacket& packet, const char* group,
                                           const char* property, const char* type, const std::string& payload) {
  using tqcore::CCSCoreLink;
  if (packet.u32Magic != tqcore::CCoreLinkPacket::kMAGIC) return ::testing::AssertionFailure() << "no magic";
  if (packet.u32Group != CCSCoreLink::NameCRC(group)) return ::testing::AssertionFailure() << "group is not " << group;
  if (packet.u32Property != CCSCoreLink::NameCRC(property)) {
    return ::testing::AssertionFailure() << "property is not " << property;
  }
  if (packet.u32Type != CCSCoreLink::NameCRC(type)) return ::testing::AssertionFailure() << "type is not " << type;
  const std::string got(reinterpret_cast<const char*>(packet.au1Payload), packet.u8Size);
  if (got != payload) return ::testing::AssertionFailure() << "payload \"" << got << "\" is not \"" << payload << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace quitest
