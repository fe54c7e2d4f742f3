// Images through active global properties: inline on the main thread, through the main-thread
// task scheduler from other threads, and the timeout of a call nobody serves.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "acc_active_properties.h"
#include "acc_image2d_creator.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_any.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CCSImage2DRegistry;
using tqacc::CImage2D;
template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

CImage2D InRAM(uint32_t w, uint32_t h, tqacc::PixelType type) {
  CImage2D::Info info;
  info.szWidthInPixel = w;
  info.szHeightInPixel = h;
  info.type = type;
  auto made = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (made.isError()) {
    ADD_FAILURE() << made.error().messageOnly();
    return CImage2D();
  }
  return made.get();
}

constexpr const char* kProperty = "workarea_A";

tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
CCSImage2DRegistry& Registry() { return Services().service<CCSImage2DRegistry>(); }
tqcore::CCSMainThreadTaskScheduler& Scheduler() { return Services().service<tqcore::CCSMainThreadTaskScheduler>(); }

// The owner of "workarea_A": its setter takes the published image out of the registry, its
// getter offers an id of the test's choice and reports whether it holds an image.
struct SOwner {
  CImage2D held;
  bool ready = false;
  bool clearRequest = false;
  uint32_t offeredId = 0;  // 0: the getter gives no "image_id"
  int getterRuns = 0;
  int setterRuns = 0;
  bool refuse = false;  // the setter leaves the published image where it is
};
SOwner gOwner;

void CreateProperty() {
  auto& globals = Services().service<tqcore::CCSGlobals>();
  if (globals.isActiveProperty(kProperty)) return;
  auto getter = [](const std::string&, const std::string&) {
    ++gOwner.getterRuns;
    tqcore::CProperties set;
    if (gOwner.offeredId != 0) (void)tqcore::PSet<uint32_t>(set, "image_id", gOwner.offeredId).error();
    (void)tqcore::PSet<bool>(set, "workarea_ready", gOwner.ready).error();
    (void)tqcore::PSet<std::string>(set, "owner_note", std::string("kept")).error();
    return tqcore::CActivePropertyHandler<tqcore::CProperties>::As(set);
  };
  auto setter = [](const std::string&, const std::string&, const tqcore::CBuffer& value) {
    ++gOwner.setterRuns;
    const tqcore::CProperties set = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(value);
    const uint32_t id = tqcore::PGet<uint32_t>(set, "image_id", 0);
    gOwner.clearRequest = tqcore::PGet<bool>(set, "clear_request", false);
    if (!gOwner.refuse && Registry().contains(id)) {
      gOwner.held = Registry().item(id);
      (void)Registry().itemRemove(id).error();
      gOwner.ready = true;
    }
    return tqcore::CExpected<uint64_t>(value.countInBytes());
  };
  auto made = globals.create(kProperty, tqcore::GetTypeNameHelper<tqcore::CProperties>::GetTypeName(), getter, setter);
  ASSERT_FALSE(made.isError());
}

// Names of the tasks that the next scheduler pass runs.
std::vector<std::string> PendingTasks() {
  std::vector<std::string> names;
  Scheduler().enumerate([&](tqcore::CCSMainThreadTaskScheduler::Task& t) { names.push_back(t.name); });
  Scheduler().monitor();
  return names;
}

class AccActiveProperties : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Services().exists(CCSImage2DRegistry::Type())) {
      static CCSImage2DRegistry registry;
      ASSERT_FALSE(Services().registerService(registry).isError());
    }
    CreateProperty();
  }
  void SetUp() override {
    gOwner = SOwner();
    Scheduler().monitor();  // nothing left over from earlier tests
  }
  // Runs fn on a worker while this (main) thread pumps the scheduler every 5 ms.
  template <typename Fn>
  static void OnWorkerWithPump(Fn fn) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      fn();
      done = true;
    });
    while (!done) {
      Scheduler().monitor();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
  }
};

TEST_F(AccActiveProperties, RefusedNames) {
  EXPECT_EQ("Invalid name", ErrorOf(tqacc::GetActivePropertyImage("")));
  EXPECT_EQ("Invalid name", ErrorOf(tqacc::SetActivePropertyImage("", CImage2D())));
  Services().service<tqcore::CCSGlobals>().set<int>("x", 1);
  EXPECT_EQ("\"x\" is not an active property in GLOBALS", ErrorOf(tqacc::GetActivePropertyImage("x")));
  EXPECT_EQ("\"x\" is not an active property in GLOBALS", ErrorOf(tqacc::SetActivePropertyImage("x", CImage2D())));
}

TEST_F(AccActiveProperties, InlineOnTheMainThread) {
  const CImage2D image = InRAM(5, 3, tqacc::GRAY8);
  auto set = tqacc::SetActivePropertyImage(kProperty, image);
  ASSERT_FALSE(set.isError()) << set.error().messageOnly();
  EXPECT_EQ(1, gOwner.setterRuns);
  EXPECT_EQ(5u, gOwner.held.widthInPixel());
  EXPECT_FALSE(gOwner.clearRequest);
  EXPECT_EQ(0u, image.id());  // the caller's handle is left as it was

  CImage2D parked = InRAM(7, 2, tqacc::RGB24);
  auto added = Registry().itemAdd(parked);
  ASSERT_FALSE(added.isError());
  gOwner.offeredId = added.get();
  gOwner.getterRuns = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {  // a second read finds the id gone
      EXPECT_EQ("[workarea_A]: No image found in registry.", ErrorOf(tqacc::GetActivePropertyImage(kProperty)));
      break;
    }
    auto got = tqacc::GetActivePropertyImage(kProperty);
    ASSERT_FALSE(got.isError()) << got.error().messageOnly();
    EXPECT_EQ(7u, got.get().widthInPixel());
    EXPECT_EQ(2u, got.get().heightInPixel());
    EXPECT_FALSE(Registry().contains(gOwner.offeredId));
  }
  EXPECT_EQ(2, gOwner.getterRuns);
  EXPECT_TRUE(PendingTasks().empty());
}

TEST_F(AccActiveProperties, NilImageAsksForClearing) {
  ASSERT_FALSE(tqacc::SetActivePropertyImage(kProperty, CImage2D()).isError());
  EXPECT_TRUE(gOwner.clearRequest);
  gOwner.offeredId = 0;  // a getter without "image_id"
  EXPECT_EQ("[workarea_A]: No image found in registry.", ErrorOf(tqacc::GetActivePropertyImage(kProperty)));
}

TEST_F(AccActiveProperties, FromAWorkerThreadThroughTheScheduler) {
  const uint64_t before = Registry().count();
  std::string setError = "not run";
  OnWorkerWithPump([&] {
    auto set = tqacc::SetActivePropertyImage(kProperty, InRAM(6, 4, tqacc::GRAY16));
    setError = set.isError() ? set.error().messageOnly() : (set.get() ? "" : "false");
  });
  EXPECT_EQ("", setError);
  EXPECT_EQ(6u, gOwner.held.widthInPixel());
  EXPECT_EQ(4u, gOwner.held.heightInPixel());
  EXPECT_GE(gOwner.getterRuns, 1);  // the writer polled "workarea_ready"

  CImage2D parked = InRAM(9, 8, tqacc::GRAY8);
  auto added = Registry().itemAdd(parked);
  ASSERT_FALSE(added.isError());
  gOwner.offeredId = added.get();
  uint64_t width = 0, height = 0;
  std::string getError = "not run";
  OnWorkerWithPump([&] {
    auto got = tqacc::GetActivePropertyImage(kProperty);
    if (got.isError()) {
      getError = got.error().messageOnly();
      return;
    }
    getError.clear();
    width = got.get().widthInPixel();
    height = got.get().heightInPixel();
  });
  EXPECT_EQ("", getError);
  EXPECT_EQ(9u, width);
  EXPECT_EQ(8u, height);
  EXPECT_FALSE(Registry().contains(gOwner.offeredId));
  EXPECT_EQ(before, Registry().count());
  EXPECT_TRUE(PendingTasks().empty());
}

TEST_F(AccActiveProperties, TimeoutLeavesNoTaskAndNoParkedImage) {
  const uint64_t before = Registry().count();
  std::string error;
  std::thread worker([&] { error = ErrorOf(tqacc::SetActivePropertyImage(kProperty, InRAM(2, 2, tqacc::GRAY8))); });
  worker.join();  // nobody pumps the scheduler meanwhile
  EXPECT_EQ("Timeout", error);
  // The abandoned task's next run only removes it: nothing is published, nothing parked.
  Scheduler().monitor();
  EXPECT_TRUE(PendingTasks().empty());
  EXPECT_EQ(0, gOwner.setterRuns);
  EXPECT_EQ(before, Registry().count());
}

TEST_F(AccActiveProperties, TwoCallsForOnePropertyKeepTheirTasks) {
  std::atomic<int> succeeded{0};
  OnWorkerWithPump([&] {
    std::thread second([&] { succeeded += tqacc::SetActivePropertyImage(kProperty, InRAM(3, 3, tqacc::GRAY8)).isError() ? 0 : 1; });
    succeeded += tqacc::SetActivePropertyImage(kProperty, InRAM(4, 4, tqacc::GRAY8)).isError() ? 0 : 1;
    second.join();
  });
  EXPECT_EQ(2, succeeded.load());
  EXPECT_EQ(2, gOwner.setterRuns);
  EXPECT_TRUE(PendingTasks().empty());
}

TEST_F(AccActiveProperties, TimeoutUnparksThePublishedImage) {
  gOwner.refuse = true;  // never ready: the writer keeps polling until it gives up
  const uint64_t before = Registry().count();
  std::string error;
  OnWorkerWithPump([&] { error = ErrorOf(tqacc::SetActivePropertyImage(kProperty, InRAM(2, 2, tqacc::GRAY8))); });
  EXPECT_EQ("Timeout", error);
  EXPECT_EQ(1, gOwner.setterRuns);
  EXPECT_EQ(before, Registry().count());
  Scheduler().monitor();
  EXPECT_TRUE(PendingTasks().empty());
}

}  // namespace
