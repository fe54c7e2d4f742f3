#include <string>

#include "core_service_low_priority_scheduler.h"
#include "tq_test.h"

namespace {

TEST(CCSLowPriorityScheduler, RunsInByteOrderUntilUnregistered) {
  tqcore::CCSLowPriorityScheduler scheduler;
  scheduler.monitor();  // empty table
  std::string trace;
  for (const char* id : {"b", "a", "C"})
    EXPECT_FALSE(scheduler.registerTask(id, [&trace, id] { trace += id; }).isError());
  scheduler.monitor();
  scheduler.monitor();
  EXPECT_EQ("CabCab", trace);

  auto dup = scheduler.registerTask("a", [&trace] { trace += "X"; });
  ASSERT_TRUE(dup.isError());
  EXPECT_STREQ("Task already registered", dup.error().messageOnly());
  EXPECT_FALSE(scheduler.unregisterTask("b").isError());
  auto unknown = scheduler.unregisterTask("b");
  ASSERT_TRUE(unknown.isError());
  EXPECT_STREQ("Task not registered", unknown.error().messageOnly());
  trace.clear();
  scheduler.monitor();
  EXPECT_EQ("Ca", trace);

  std::string ids;
  scheduler.enumerateTasks(nullptr);
  scheduler.enumerateTasks([&ids](const char* id) { ids += id; });
  EXPECT_EQ("Ca", ids);
}

TEST(CCSLowPriorityScheduler, MisuseIsReported) {
  tqcore::CCSLowPriorityScheduler scheduler;
  EXPECT_REPORT_COND((void)scheduler.registerTask(nullptr, [] {}).isError(), "TaskID cannot be NULL",
                     "nullptr == pStrTaskID");
  EXPECT_REPORT_COND((void)scheduler.registerTask("x", nullptr).isError(), "Task functor cannot be empty", "!cb");
  EXPECT_REPORT((void)scheduler.unregisterTask(nullptr).isError(), "TaskID cannot be NULL");
  EXPECT_STREQ("tqcore::CCSLowPriorityScheduler", scheduler.type());
}

}  // namespace
