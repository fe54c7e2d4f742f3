#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_crc.h"
#include "core_named_thread.h"
#include "core_service_manager.h"
#include "core_service_logger.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_trace_test");

namespace {

using tqcore::CCoreTrace;
using tqcore::CCoreTraceModule;

TEST(CCoreTraceModule, SameNamesAreNumberedAndFreedNamesReused) {
  auto a = std::make_unique<CCoreTraceModule>("probe");
  auto b = std::make_unique<CCoreTraceModule>("probe");
  auto c = std::make_unique<CCoreTraceModule>("probe");
  EXPECT_STREQ("probe", a->modName());
  EXPECT_STREQ("probe.1", b->modName());
  EXPECT_STREQ("probe.2", c->modName());
  EXPECT_EQ(b.get(), &tqcore::Module("probe.1"));
  EXPECT_LT(a->ordinal(), b->ordinal());
  EXPECT_LT(b->ordinal(), c->ordinal());
  const uint32_t lastOrdinal = c->ordinal();
  b.reset();
  CCoreTraceModule d("probe");
  EXPECT_STREQ("probe.1", d.modName());
  EXPECT_GT(d.ordinal(), lastOrdinal);  // ordinals are never reused
  EXPECT_FALSE(d.isTracingEnabled());
  EXPECT_TRUE(d.isLoggingEnabled());
  EXPECT_EQ(0, d.level());
}

TEST(CCoreTraceModule, LongNamesAreCutAndStillNumbered) {
  const std::string name(300, 'n');
  CCoreTraceModule a(name.c_str());
  CCoreTraceModule b(name.c_str());
  CCoreTraceModule c(name.c_str());
  EXPECT_EQ(std::string(247, 'n'), a.modName());
  EXPECT_EQ(std::string(245, 'n') + ".1", b.modName());
  EXPECT_EQ(std::string(245, 'n') + ".2", c.modName());
}

TEST(CCoreTraceModule, LookupListingAndUnknownNames) {
  EXPECT_STREQ("core_trace", tqcore::Module("core_trace").modName());
  EXPECT_REPORT_COND(tqcore::Module("no_such_module"), "", "0 == gpMapCTM->count(pStrN)");
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_TRUE(tqtest::Reports()[0].isAbort);

  std::vector<CCoreTraceModule*> list{nullptr};
  tqcore::ModuleList(list);
  ASSERT_GT(list.size(), 3u);
  EXPECT_EQ(nullptr, list[0]);  // appended, not cleared
  std::vector<std::string> names;
  for (size_t i = 1; i < list.size(); ++i) names.emplace_back(list[i]->modName());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const auto nomod = std::find(names.begin(), names.end(), "NOMOD");
  const auto trace = std::find(names.begin(), names.end(), "core_trace");
  ASSERT_NE(names.end(), nomod);
  ASSERT_NE(names.end(), trace);
  EXPECT_LT(nomod, trace);
}

TEST(CCoreTraceModule, EnableTracingOnAllReachesOnlyExistingModules) {
  CCoreTraceModule before("tracing_before");
  tqcore::ModuleEnableTracingOnAll(true);
  CCoreTraceModule after("tracing_after");
  EXPECT_TRUE(before.isTracingEnabled());
  EXPECT_TRUE(tqcore::Module("core_trace").isTracingEnabled());
  EXPECT_FALSE(after.isTracingEnabled());
  tqcore::ModuleEnableTracingOnAll(false);
  EXPECT_FALSE(before.isTracingEnabled());
}

TEST(CCoreTrace, ScopeIdentity) {
  const CCoreTrace empty;
  EXPECT_STREQ("NOMOD", empty.modName());
  EXPECT_EQ(nullptr, empty.funName());
  EXPECT_STREQ("<filenames-not-available-anymore>", empty.fileName());
  TQ_TRACE_SCOPE("core_trace_test::ScopeIdentity");
  EXPECT_STREQ("core_trace_test", ___ct.modName());
  EXPECT_STREQ("core_trace_test::ScopeIdentity", ___ct.funName());
  EXPECT_EQ(0u, ___ct.threadOrdinal());  // not flow-tracked
}

// Log calls are filtered by the module's switch and level, then by the logger's level; logN
// passes whenever the module logs. Every call counts as activity.
namespace {
// Runs fn with the logger writing into a fresh file and returns the records of module "log_filter".
std::vector<std::pair<int, std::string>> CaptureLog(const std::function<void()>& fn, uint64_t messageSize = 1024) {
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  std::vector<std::pair<int, std::string>> written;
  logger.setDisabled(false);
  EXPECT_TRUE(logger.open((tqtest::TempDir() + "/trace.log").c_str(), 8, messageSize));
  logger.setFormatter([&written](FILE*, const tqcore::CLogItem& item, const char* text) {
    if (std::string(item.module) == "log_filter") written.emplace_back(item.size & 0xFFu, text);
  });
  fn();
  logger.flush();  // everything queued is written, then the logger refuses records
  logger.reset();
  logger.setDisabled(false);
  return written;
}
}  // namespace

TEST(CCoreTrace, LogCallsAreFilteredByModuleAndLoggerLevels) {
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  CCoreTraceModule module("log_filter");
  const CCoreTrace scope("log_filter::run", module);
  auto logAll = [&scope] {
    scope.logN(nullptr, "n%d", 0);
    scope.logD(nullptr, "d%d", 1);
    scope.logI(nullptr, "i%d", 2);
    scope.logW(nullptr, "w%d", 3);
    scope.logE(nullptr, "e%d", 4);
    scope.logC(nullptr, "c%d", 5);
  };
  struct Case {
    bool logging;
    unsigned char moduleLevel;
    uint8_t loggerLevel;
    std::vector<std::pair<int, std::string>> expected;
  } cases[] = {
      {true, 0, 0, {{0, "n0"}, {1, "d1"}, {2, "i2"}, {3, "w3"}, {4, "e4"}, {5, "c5"}}},
      {true, 3, 0, {{0, "n0"}, {3, "w3"}, {4, "e4"}, {5, "c5"}}},
      {true, 3, 4, {{0, "n0"}, {4, "e4"}, {5, "c5"}}},
      {true, 0, 5, {{0, "n0"}, {5, "c5"}}},
      {false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    module.setLoggingEnabled(c.logging);
    module.setLevel(c.moduleLevel);
    uint32_t activity = 0;
    const auto written = CaptureLog([&] {
      logger.setLevel(c.loggerLevel);
      activity = tqcore::GetActivityCounter();
      logAll();
      EXPECT_EQ(activity + 6, tqcore::GetActivityCounter());
    });
    EXPECT_EQ(c.expected, written) << c.logging << "/" << int(c.moduleLevel) << "/" << int(c.loggerLevel);
  }
  logger.setLevel(0);
  module.setLoggingEnabled(true);
  module.setLevel(0);
  const std::string longText(5000, 'x');
  const auto written = CaptureLog([&] { scope.logE(nullptr, "%s", longText.c_str()); }, 1024);
  ASSERT_EQ(1u, written.size());
  EXPECT_EQ(1023u, written[0].second.size());  // cut to the record's capacity
}

// ---------------------------------------------------------------- flow tracking

struct SDelivery {
  std::string text;  // "<null>" for an unknown signature
  std::string second;
  CCoreTrace::FlowItem item;
  std::string thread;  // the named thread the callback ran on
};

class CFlowRecorder {
 public:
  CFlowRecorder() {
    CCoreTrace::InjectTrackingThreadCallback([this](const char* text, const char* second, const CCoreTrace::FlowItem& item) {
      std::lock_guard<std::mutex> guard(m_lock);
      if (text == nullptr && second == nullptr) {
        ++m_idle;
        m_idleItemsZero = m_idleItemsZero && item.first == 0 && item.second == 0;
        m_changed.notify_all();
        return;
      }
      const auto* info = tqcore::CCoreNamedThread::GetThreadByHash(tqcore::CCoreNamedThread::CallingThreadIdHash());
      m_items.push_back({text ? text : "<null>", second ? second : "<null>", item, info ? info->name : "<unnamed>"});
      m_changed.notify_all();
    });
  }
  ~CFlowRecorder() { CCoreTrace::InjectTrackingThreadCallback(nullptr); }

  // The deliveries once n items arrived and one idle call followed them (or after 10 s).
  std::vector<SDelivery> waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    const size_t idleBefore = m_idle;
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_items.size() >= n && m_idle > idleBefore + 1; });
    return m_items;
  }
  size_t idleCalls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_idle;
  }
  bool idleItemsZero() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_idleItemsZero;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<SDelivery> m_items;
  size_t m_idle = 0;
  bool m_idleItemsZero = true;
};

CCoreTraceModule& FlowModule() {
  static CCoreTraceModule module("flow_probe");
  return module;
}

void Traced() { const CCoreTrace scope("flow_probe::Traced", FlowModule()); }
void Untracked() { const CCoreTrace scope("flow_probe::Untracked", FlowModule(), 1); }

TEST(FlowTracking, ATracedCallDeliversEntryAndExitOnTheTrackingThread) {
  CFlowRecorder recorder;
  FlowModule().setTracingEnabled(true);
  Untracked();  // flags 1: never tracked
  Traced();
  FlowModule().setTracingEnabled(false);
  Traced();  // tracing off: nothing
  const std::vector<SDelivery> got = recorder.waitFor(2);
  ASSERT_EQ(2u, got.size());
  const std::string text = "flow_probe/flow_probe::Traced";
  const uint32_t signature = tqcore::CRC32OfData(text.data(), text.size(), CCoreTrace::kSIGNATURE_SEED);
  const uint32_t ordinal = tqcore::CFlowTrackingHandler::Instance().ordinalOfCallingThread();
  const uint32_t kinds[] = {CCoreTrace::FlowItem::kKIND_ENTER, CCoreTrace::FlowItem::kKIND_EXIT};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(text, got[i].text);
    EXPECT_EQ("", got[i].second);
    EXPECT_EQ(kinds[i], got[i].item.kind());
    EXPECT_EQ(signature, got[i].item.signature());
    EXPECT_EQ(ordinal, got[i].item.threadOrdinal());
    EXPECT_EQ("FlowTracking", got[i].thread);
  }
  EXPECT_TRUE(tqcore::CFlowTrackingHandler::Instance().isRunning());
  EXPECT_TRUE(recorder.idleItemsZero());
}

TEST(FlowTracking, ScopesOpenedBeforeTracingLeaveAnAnonymousExit) {
  CFlowRecorder recorder;
  {
    const CCoreTrace scope("flow_probe::Late", FlowModule());
    FlowModule().setTracingEnabled(true);
  }
  FlowModule().setTracingEnabled(false);
  const std::vector<SDelivery> got = recorder.waitFor(1);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(CCoreTrace::FlowItem::kKIND_EXIT, got[0].item.kind());
  EXPECT_EQ(0u, got[0].item.signature());
  EXPECT_EQ(0u, got[0].item.threadOrdinal());
  EXPECT_EQ("<null>", got[0].text);  // an unknown signature reaches the callback as null
}

TEST(FlowTracking, OrdinalsAreStablePerThreadAndCarriedModulo16384) {
  auto& handler = tqcore::CFlowTrackingHandler::Instance();
  const uint32_t mine = handler.ordinalOfCallingThread();
  EXPECT_GE(mine, 1u);
  EXPECT_EQ(mine, handler.ordinalOfCallingThread());
  uint32_t other = 0;
  std::thread([&] { other = handler.ordinalOfCallingThread(); }).join();
  EXPECT_NE(mine, other);
  EXPECT_GE(other, 1u);
  const auto item = CCoreTrace::FlowItem::Make(CCoreTrace::FlowItem::kKIND_ENTER, 16384 + 5, 0xABCD);
  EXPECT_EQ(5u, item.threadOrdinal());
  EXPECT_EQ(3u | (5u << 2), item.first);
  EXPECT_EQ(0xABCDu, item.second);
}

TEST(FlowTracking, AProcessEndsWithItsTrackingThreadRunning) {
  const tqtest::SProcessResult r = tqtest::RunProcess({tqtest::BinPath("tq_core_error_probe"), "flow-exit"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("1\n", r.out);
  EXPECT_EQ("[CORE]: Inject tracking thread callback...\n[CORE]: Injection done.\n", r.err);
}

}  // namespace
