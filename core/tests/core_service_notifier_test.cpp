#include <stdexcept>
#include <string>
#include <vector>

#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "tq_test.h"

namespace {

using tqcore::CBuffer;
using tqcore::CCSNotifier;

std::vector<std::string> Subscriptions(const CCSNotifier& notifier) {
  std::vector<std::string> all;
  notifier.enumerateSubscribers([&](const char* text) { all.push_back(text); });
  return all;
}

TEST(CCSNotifier, FreshNotifierAndSubscriptionOrder) {
  CCSNotifier notifier;
  EXPECT_EQ(std::vector<std::string>{"CORE-MEMORY-STATUS.notifier"}, Subscriptions(notifier));
  notifier.notify("me", "nobody-listens", CBuffer());
  EXPECT_EQ(1u, Subscriptions(notifier).size());

  std::string trace;
  int announced = 0;
  ASSERT_FALSE(notifier.subscribe(CCSNotifier::kEV_SUBSCRIBED, "watcher", [&](const char* sender, const char*, const CBuffer&) {
    EXPECT_STREQ("tqcore::CCSNotifier", sender);
    ++announced;
  }).isError());
  auto rec = [&trace](const char* tag) { return [&trace, tag](const char*, const char*, const CBuffer&) { trace += tag; }; };
  ASSERT_FALSE(notifier.subscribe("ev", "A", rec("A")).isError());
  EXPECT_EQ(0, announced);  // the first subscriber of an event is not announced
  ASSERT_FALSE(notifier.subscribe("ev", "B", rec("B")).isError());
  EXPECT_EQ(1, announced);
  notifier.notify("me", "ev", CBuffer());
  ASSERT_FALSE(notifier.unsubscribe("ev", "A").isError());
  ASSERT_FALSE(notifier.subscribe("ev", "A", rec("A")).isError());
  notifier.notify("me", "ev", CBuffer());
  EXPECT_EQ("ABBA", trace);

  auto dup = notifier.subscribe("ev", "B", rec("B"));
  ASSERT_TRUE(dup.isError());
  EXPECT_STREQ("Subscriber B (index 0) already registered for event ev", dup.error().messageOnly());
  EXPECT_FALSE(notifier.subscribe("other", "B", rec("b")).isError());
  auto missing = notifier.unsubscribe("never", "B");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Subscriber B not registered for event never", missing.error().messageOnly());
  for (const auto& s : Subscriptions(notifier)) EXPECT_EQ(std::string::npos, s.find("never"));
}

TEST(CCSNotifier, ThrowingSubscriberAndSelfRemoval) {
  CCSNotifier notifier;
  std::string trace;
  ASSERT_FALSE(notifier.subscribe("ev", "thrower", [](const char*, const char*, const CBuffer&) {
    throw std::runtime_error("boom");
  }).isError());
  ASSERT_FALSE(notifier.subscribe("ev", "quitter", [&](const char*, const char* event, const CBuffer&) {
    trace += "q";
    EXPECT_FALSE(notifier.unsubscribe(event, "quitter").isError());
  }).isError());
  ASSERT_FALSE(notifier.subscribe("ev", "last", [&](const char*, const char*, const CBuffer&) { trace += "l"; }).isError());
  testing::internal::CaptureStderr();
  notifier.notify("me", "ev", CBuffer());
  notifier.notify("me", "ev", CBuffer());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("[CORE][NOTIFIER]: EXCEPTION: boom\n[CORE][NOTIFIER]: EXCEPTION: boom\n", err);
  EXPECT_EQ("qll", trace);
}

TEST(CCSNotifier, MisuseIsReported) {
  CCSNotifier notifier;
  EXPECT_REPORT_COND(notifier.notify("me", nullptr, CBuffer()), "Event cannot be NULL", "nullptr == pStrEvent");
  EXPECT_REPORT_COND(notifier.notify(nullptr, "ev", CBuffer()), "Sender cannot be NULL", "nullptr == pStrSender");
  EXPECT_REPORT_COND((void)notifier.subscribe("ev", nullptr, nullptr).isError(), "Subscriber cannot be NULL",
                     "nullptr == pStrSubscriberID");
}

TEST(CCSNotifier, FireAlertThroughTheRegisteredNotifier) {
  CCSNotifier notifier;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_FALSE(manager.registerService(notifier).isError());
  std::vector<uint64_t> counts;
  std::string first;
  ASSERT_FALSE(notifier.subscribe("alert", "rec", [&](const char*, const char*, const CBuffer& payload) {
    counts.push_back(payload.countInBytes());
    if (first.empty() && payload.countInBytes() > 0) {
      tqcore::CBuffer copy = payload;
      first = copy.toHex();
    }
  }).isError());
  CCSNotifier::FireAlert("me", "alert", "%s-%d", "ab", 7);
  CCSNotifier::FireAlert("me", "alert", "%s", "");
  CCSNotifier::FireAlert("me", "alert", "%s", std::string(9000, 'z').c_str());
  CCSNotifier::FireMessage("me", "alert", CBuffer());
  EXPECT_FALSE(manager.unregisterService(CCSNotifier::Type()).isError());
  EXPECT_EQ((std::vector<uint64_t>{4, 0, 8192, 0}), counts);
  EXPECT_EQ("61622d37", first);
}

}  // namespace
