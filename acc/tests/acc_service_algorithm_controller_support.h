#pragma once
// Fixture of the controller tests: an exchange store of the test's own on a fresh working
// folder, and a master controller whose commands and published events are recorded.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_service_algorithm_controller.h"
#include "core_buffer.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_type_name.h"
#include "tq_test.h"

namespace tqacctest {

struct SSent {
  std::string command;
  std::string type;
  std::string payload;
};

// Records what the controller publishes instead of scheduling core-link packets; with
// loopback set it also delivers each message to this process's core link at once, as the
// link would deliver it to the peer (a master and a slave in one process).
class CRecordingController : public tqacc::CCSAlgorithmController {
 public:
  void publish(const char* group, const char* name, const char* type, const void* pValue, uint64_t size) override {
    published.push_back({std::string(group) + "###" + name, type, std::string(static_cast<const char*>(pValue), size)});
    if (loopback) {
      auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
      link.fireSyntheticProperty(group, name, type, pValue, size);
    }
  }
  std::vector<SSent> published;
  bool loopback = false;
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_work = tqtest::TempDir() + "/work";
    std::filesystem::create_directories(m_work);
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    manager.service<tqcore::CCSGlobals>().set<std::string>("working_dir", m_work);
    m_store = std::make_unique<tqcore::CCSExchangeStore>();
    ASSERT_TRUE(manager.registerService(*m_store).get());
    m_controller = std::make_unique<CRecordingController>();
  }
  void TearDown() override {
    m_controller.reset();
    EXPECT_TRUE(tqcore::CCoreServiceManager::GetInstance().unregisterService(tqcore::CCSExchangeStore::Type()).get());
  }
  void becomeMaster() {
    m_controller->setWorkingMode(tqacc::CCSAlgorithmController::MASTER);
    installDelegate();
  }
  void installDelegate() {
    m_controller->setCoreLinkDelegate(
        [this](const char* command, const char* type, const unsigned char* bytes, uint64_t size) -> tqcore::CExpected<bool> {
          m_sent.push_back({command, type, std::string(reinterpret_cast<const char*>(bytes), size)});
          return true;
        });
  }
  // The key of a new exchange-store item holding the set.
  uint64_t store(const std::string& region, const std::string& item, const tqcore::CProperties& set) {
    const uint32_t rh = m_store->regionCreate(region).get();
    const uint32_t dh = m_store->dataCreate(rh, item).get();
    EXPECT_EQ(0u, m_store->propertiesWrite(dh, set).get());
    return m_store->uniqueKeyForData(dh);
  }
  // Delivers a feedback message as the core link would.
  static bool deliver(const char* property, const std::string& payload) {
    auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
    return link.fireSyntheticProperty("controller", property, "custom", payload.data(), payload.size());
  }
  static std::string U64(uint64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); }
  static std::string KeyData(uint64_t id, uint64_t key) { return U64(id) + U64(key); }

  std::string m_work;
  std::unique_ptr<tqcore::CCSExchangeStore> m_store;
  std::unique_ptr<CRecordingController> m_controller;
  std::vector<SSent> m_sent;
};

}  // namespace tqacctest
