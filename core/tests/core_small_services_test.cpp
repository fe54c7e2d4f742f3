#include <cstdio>
#include <string>
#include <thread>

#include "core_exchange_item.h"
#include "core_service_auth.h"
#include "core_service_event_loop.h"
#include "core_service_manager.h"
#include "core_service_property_type_registry.h"
#include "tq_test.h"

namespace {

class CCountingLoop : public tqcore::CCSEventLoop {
 public:
  void pumpEvents() override { ++pumped; }
  int pumped = 0;
};

TEST(CoreEventLoop, PumpsOnlyOnTheConstructingThread) {
  CCountingLoop loop;
  EXPECT_STREQ("tqcore::CCSEventLoop", loop.type());
  EXPECT_NO_REPORT(loop.processEvents());
  EXPECT_EQ(1, loop.pumped);
  std::thread other([&] {
    EXPECT_REPORT_COND(loop.processEvents(), "Making event-loop run outside of the main thread !",
                       "std::this_thread::get_id() != m_pImpl->tid");
    tqtest::CReturningHandler returning;
    loop.processEvents();
  });
  other.join();
  EXPECT_EQ(1, loop.pumped);
}

TEST(CorePropertyTypeRegistry, OnlyItsIdentity) {
  tqcore::CCSPropertyTypeRegistry registry;
  EXPECT_STREQ("tqcore::CCSPropertyTypeRegistry", registry.type());
  EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().exists(registry.type()));
}

class CItem : public tqcore::CExchangeItem {
 public:
  std::string exchangeItemType() override { return "item"; }
  tqcore::CExpected<bool> load() override { return true; }
  tqcore::CExpected<bool> save() override { return true; }
  void setDrivingProperties(const tqcore::CProperties&) override {}
  using tqcore::CExchangeItem::setDataHandle;
};

TEST(CoreExchangeItem, DataHandleCopiesAndMoves) {
  CItem item;
  EXPECT_EQ(0u, item.dataHandle());
  item.setDataHandle(7);
  CItem copy(item);
  item.setDataHandle(8);
  EXPECT_EQ(7u, copy.dataHandle());
  copy = item;
  EXPECT_EQ(8u, copy.dataHandle());
  CItem moved(std::move(item));
  EXPECT_EQ(8u, moved.dataHandle());
  EXPECT_REPORT_COND(item.dataHandle(), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(item.setDataHandle(1), "Implementation is NULL", "nullptr == m_pImpl");
}

TEST(CoreSmartID, DeletedMark) {
  uint32_t id = 5;
  tqcore::CSmartID::MarkDeleted(id);
  EXPECT_EQ(0x10000005u, id);
  EXPECT_TRUE(tqcore::CSmartID::IsDeleted(id));
  EXPECT_FALSE(tqcore::CSmartID::IsValid(id));
  tqcore::CSmartID::UnmarkDeleted(id);
  EXPECT_EQ(5u, id);
  EXPECT_TRUE(tqcore::CSmartID::IsValid(id));
  EXPECT_FALSE(tqcore::CSmartID::IsValid(0));
}

class CAuth : public tqcore::CCSAuth {
 public:
  bool login(const std::string&, const std::string&) override { return false; }
  void logout(const std::string&) override {}
  std::string currentUser() const override { return "ann"; }
  bool isUserAuthenticated(const std::string& user) override { return user == "ann"; }
};

TEST(CoreAuthService, AnswersThroughTheInstalledService) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(tqcore::CCSAuth::IsUserAuthenticated("ann"));
  EXPECT_EQ("[CCAuth]: No service CCSAuth installed !\n", testing::internal::GetCapturedStderr());
  CAuth auth;
  tqcore::CCoreServiceManager& manager = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_TRUE(manager.registerService(auth).get());
  EXPECT_TRUE(tqcore::CCSAuth::IsUserAuthenticated("ann"));
  EXPECT_FALSE(tqcore::CCSAuth::IsUserAuthenticated("bob"));
  EXPECT_TRUE(manager.unregisterService(auth.type()).get());
}

}  // namespace
