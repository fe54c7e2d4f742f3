#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core_app.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_main_thread_task_scheduler_test");

namespace {

using tqcore::CApp;
using tqcore::CCSMainThreadTaskScheduler;
using Task = CCSMainThreadTaskScheduler::Task;

CCSMainThreadTaskScheduler& Scheduler() {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSMainThreadTaskScheduler>();
}

// Removes the named tasks of the process-wide scheduler again at the end of a test.
void Unschedule(std::initializer_list<const char*> names) {
  for (const char* name : names) (void)Scheduler().remove(name).isError();
  Scheduler().monitor();
}

// A private scheduler built with numeric key 9 set to the given size.
struct SSizedScheduler {
  explicit SSizedScheduler(uint64_t size) {
    CApp::SetNumericKey(9, size);
    try {
      scheduler = std::make_unique<CCSMainThreadTaskScheduler>();
    } catch (...) {
      CApp::SetNumericKey(9, 1024);
      throw;
    }
    CApp::SetNumericKey(9, 1024);
  }
  std::unique_ptr<CCSMainThreadTaskScheduler> scheduler;
};

Task Make(const std::string& name, std::function<void(Task&)> fn) { return Task{name, std::move(fn)}; }

TEST(CCSMainThreadTaskScheduler, TasksFromAWorkerRecurInOrder) {
  auto& scheduler = Scheduler();
  std::string trace;
  std::thread([&] {
    scheduler.schedule(Make("A", [&](Task&) { trace += "A"; }));
    scheduler.schedule(Make("B", [&](Task&) { trace += "B"; }));
  }).join();
  for (int i = 0; i < 3; ++i) scheduler.monitor();
  EXPECT_EQ("ABABAB", trace);
  Unschedule({"A", "B"});
}

TEST(CCSMainThreadTaskScheduler, SelfRemovingTaskRunsOnce) {
  auto& scheduler = Scheduler();
  int runs = 0;
  scheduler.schedule(Make("once", [&](Task& self) {
    ++runs;
    EXPECT_FALSE(Scheduler().remove(self.name).isError());
  }));
  for (int i = 0; i < 3; ++i) scheduler.monitor();
  EXPECT_EQ(1, runs);
}

TEST(CCSMainThreadTaskScheduler, RemovalMarks) {
  auto& scheduler = Scheduler();
  EXPECT_FALSE(scheduler.remove("later").isError());
  auto twice = scheduler.remove("later");
  ASSERT_TRUE(twice.isError());
  EXPECT_STREQ("Already scheduled for removal", twice.error().messageOnly());
  auto empty = scheduler.remove("");
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Empty name", empty.error().messageOnly());
  int runs = 0;
  scheduler.schedule(Make("later", [&](Task&) { ++runs; }));
  scheduler.monitor();
  scheduler.monitor();
  EXPECT_EQ(1, runs);
}

TEST(CCSMainThreadTaskScheduler, RefusedTasks) {
  auto& scheduler = Scheduler();
  auto noName = scheduler.trySchedule(Make("", [](Task&) {}));
  ASSERT_TRUE(noName.isError());
  EXPECT_STREQ("Task with empty name", noName.error().messageOnly());
  auto noFn = scheduler.trySchedule(Make("x", nullptr));
  ASSERT_TRUE(noFn.isError());
  EXPECT_STREQ("Task with empty functor", noFn.error().messageOnly());
  EXPECT_REPORT_COND(scheduler.schedule(Make("", [](Task&) {})), "Task with empty name", "task.name.empty()");
  EXPECT_REPORT_COND(scheduler.schedule(Make("x", nullptr)), "Task with empty functor", "!task.fn");
}

TEST(CCSMainThreadTaskScheduler, ThrowingTaskKeepsThePassWhole) {
  auto& scheduler = Scheduler();
  std::string trace;
  scheduler.schedule(Make("thrower", [&](Task&) {
    trace += "T";
    throw std::runtime_error("task failed");
  }));
  scheduler.schedule(Make("after", [&](Task&) { trace += "a"; }));
  EXPECT_THROW(scheduler.monitor(), std::runtime_error);
  EXPECT_EQ("Ta", trace);
  EXPECT_THROW(scheduler.monitor(), std::runtime_error);
  EXPECT_EQ("TaTa", trace);
  (void)scheduler.remove("thrower").isError();
  (void)scheduler.remove("after").isError();
  EXPECT_THROW(scheduler.monitor(), std::runtime_error);
  scheduler.monitor();
  EXPECT_EQ("TaTaTa", trace);
}

TEST(CCSMainThreadTaskScheduler, EnumerationCoversOnePass) {
  auto& scheduler = Scheduler();
  std::string seen, ran;
  scheduler.schedule(Make("E1", [&](Task&) { ran += "1"; }));
  scheduler.schedule(Make("E2", [&](Task&) { ran += "2"; }));
  scheduler.enumerate([&](Task& t) { seen += t.name + (ran.size() % 2 ? "'" : ""); });
  scheduler.monitor();
  scheduler.monitor();
  EXPECT_EQ("E1E2'", seen);  // each just before its run, in the first pass only
  EXPECT_EQ("1212", ran);
  Unschedule({"E1", "E2"});
}

TEST(CCSMainThreadTaskScheduler, BlockedMainThreadIsReportedAndCleared) {
  auto& scheduler = Scheduler();
  scheduler.monitor();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!CApp::IsMainThreadBlocked() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(CApp::IsMainThreadBlocked());
  while (CApp::IsMainThreadBlocked() && std::chrono::steady_clock::now() < deadline) {
    scheduler.monitor();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(CApp::IsMainThreadBlocked());
}

TEST(CCSMainThreadTaskScheduler, QueueSizeFromNumericKey) {
  EXPECT_REPORT_COND(SSizedScheduler(3), "Queue size shall be greater than 4", "szQSz < 4");
  EXPECT_REPORT_COND(SSizedScheduler(0), "Queue size shall be power of 2 and >4", "0 == szQSz");
  EXPECT_REPORT(SSizedScheduler(6), "Bug");

  testing::internal::CaptureStderr();
  {
    SSizedScheduler four(4);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(four.scheduler->trySchedule(Make("t", [](Task&) {})).isError());
    auto full = four.scheduler->trySchedule(Make("t", [](Task&) {}));
    ASSERT_TRUE(full.isError());
    EXPECT_STREQ("Could not enqueue task", full.error().messageOnly());
    four.scheduler->schedule(Make("t", [](Task&) {}));  // owner thread: one line, not scheduled
  }
  EXPECT_EQ("Could not enqueue task\n....\n", testing::internal::GetCapturedStderr());
}

TEST(CCSMainThreadTaskScheduler, OverloadFromAWorkerEndsInABugReport) {
  SSizedScheduler four(4);
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(four.scheduler->trySchedule(Make("t", [](Task&) {})).isError());
  testing::internal::CaptureStderr();
  std::string report;
  std::thread([&] {
    try {
      four.scheduler->schedule(Make("t", [](Task&) {}));
    } catch (const tqtest::CReportException& e) {
      report = e.report.message;
    }
  }).join();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("Inappropriate MTTS queue size", report);
  size_t lines = 0;
  for (size_t at = err.find("[MTTS]: Overload (Could not enqueue task)\n"); at != std::string::npos;
       at = err.find("[MTTS]: Overload (Could not enqueue task)\n", at + 1))
    ++lines;
  EXPECT_EQ(10u, lines);
}

}  // namespace
