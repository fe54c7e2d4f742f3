#include "core_service_main_thread_task_scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core_abort.h"
#include "core_app.h"
#include "core_console.h"
#include "core_format.h"
#include "core_service_os.h"
#include "core_mpmc_queue.h"
#include "core_named_thread.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_main_thread_task_scheduler");

namespace tqcore {

namespace {
constexpr auto kWatchdogPeriod = std::chrono::milliseconds(20);
constexpr uint32_t kUnchangedSamplesForBlock = 10;
constexpr int kScheduleAttempts = 10;
constexpr auto kScheduleRetryPause = std::chrono::milliseconds(250);
}  // namespace

using Task = CCSMainThreadTaskScheduler::Task;

struct CCSMainThreadTaskScheduler::Impl {
  using Queue = CMPMCQueue<Task, 64>;

  explicit Impl(uint64_t cells) : qAdd(cells), qLoop(cells) { parked.reserve(cells); }

  Queue qAdd;
  Queue qLoop;
  std::unordered_set<std::string> removal;
  std::vector<Task> parked;
  std::function<void(Task&)> enumFn;
  uint32_t ownerTid = CCSOperatingSystem::GetCurrentThreadId();
  std::thread watchdog;
  std::atomic<uint64_t> passes{0};
  std::atomic<uint64_t> stop{0};
  std::atomic<uint64_t> monitorStarted{0};
  std::mutex wakeLock;
  std::condition_variable wake;

  void watchdogBody() {
    TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::Impl::watchdogBody");
    CCoreNamedThread named(&___ct, "ServiceForMTTS", CCoreNamedThread::kTYPE_SYSTEM);
    uint64_t previous = 0;
    uint32_t unchanged = 0;
    uint32_t sinceReport = 0;
    bool blockReported = false;
    while (stop.load() == 0) {
      {
        std::unique_lock<std::mutex> lock(wakeLock);
        // Nothing to watch until the main loop runs its first pass: block until then
        // instead of waking an idle process every period.
        wake.wait(lock, [&] { return stop.load() != 0 || monitorStarted.load() != 0; });
        if (wake.wait_for(lock, kWatchdogPeriod, [&] { return stop.load() != 0; })) break;
      }
      const uint64_t now = passes.load();
      unchanged = (now == previous) ? unchanged + 1 : 0;
      previous = now;
      if (unchanged >= kUnchangedSamplesForBlock) {
        if (monitorStarted.load() != 0) CApp::SetMainThreadBlocked(true);
        unchanged = 0;
        sinceReport = 0;
        blockReported = true;
      } else if (++sinceReport >= kUnchangedSamplesForBlock && blockReported && monitorStarted.load() != 0) {
        CApp::SetMainThreadBlocked(false);
        blockReported = false;
      }
    }
  }
};

CCSMainThreadTaskScheduler::CCSMainThreadTaskScheduler() : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::CCSMainThreadTaskScheduler");
  uint64_t szQSz = CApp::GetNumericKey(9);
  if (0 == szQSz) {
    TQ_BUG("0 == szQSz", "Queue size shall be power of 2 and >4");
  } else if (szQSz < 4) {
    TQ_BUG("szQSz < 4", "Queue size shall be greater than 4");
  } else if ((szQSz & (szQSz - 1)) != 0) {
    TQ_BUG("!((m_szNCells >= 2) && ((m_szNCells & (m_szNCells - 1)) == 0))", "Bug");
  }
  // After a report that returns, the scheduler still works with the next usable size.
  uint64_t cells = 4;
  while (cells < szQSz) cells <<= 1;
  m_pImpl = new (std::nothrow) Impl(cells);
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->watchdog = std::thread([impl = m_pImpl] { impl->watchdogBody(); });
}

CCSMainThreadTaskScheduler::~CCSMainThreadTaskScheduler() {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::~CCSMainThreadTaskScheduler");
  if (nullptr == m_pImpl) return;
  Task t;
  for (Impl::Queue* q : {&m_pImpl->qAdd, &m_pImpl->qLoop}) {
    while (q->tryPop(t)) {
      std::fputs(".", stderr);
      std::fflush(stderr);
    }
  }
  std::fputs("\n", stderr);
  m_pImpl->removal.clear();
  m_pImpl->parked.clear();
  m_pImpl->enumFn = nullptr;
  m_pImpl->stop.store(1);
  {
    std::lock_guard<std::mutex> lock(m_pImpl->wakeLock);
  }
  m_pImpl->wake.notify_all();
  if (m_pImpl->watchdog.joinable()) m_pImpl->watchdog.join();
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSMainThreadTaskScheduler::monitor() {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::monitor");
  TQ_SERVICE_NEED_IMPL();
  Impl& impl = *m_pImpl;
  if (impl.monitorStarted.load() == 0) {
    {
      std::lock_guard<std::mutex> lock(impl.wakeLock);
      impl.monitorStarted.store(1);
    }
    impl.wake.notify_all();
  }

  // Move the newly accepted tasks behind the scheduled ones.
  Task t_in;
  while (impl.qAdd.tryPop(t_in)) {
    if (!impl.qLoop.tryPush(std::move(t_in))) {
      if (!impl.qAdd.tryPush(std::move(t_in)))
        TQ_BUG("!m_pImpl->m_qAdd.enqueue(t_parked)", "Monitoring queue is full, increase its size !");
      break;
    }
  }

  // Run each scheduled task once. A throwing task stays scheduled and the pass goes on;
  // the first exception leaves monitor() once the schedule is whole again.
  std::exception_ptr firstFailure;
  Task t_loop;
  while (impl.qLoop.tryPop(t_loop)) {
    if (!t_loop.fn) {
      TQ_BUG("!t_loop.fn", "NIL functor in task");
      continue;
    }
    try {
      if (impl.enumFn) impl.enumFn(t_loop);
      t_loop.fn(t_loop);
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
    auto marked = impl.removal.find(t_loop.name);
    if (marked != impl.removal.end()) {
      impl.removal.erase(marked);
    } else {
      impl.parked.push_back(std::move(t_loop));
    }
  }

  for (Task& t_parked : impl.parked) {
    if (impl.qLoop.tryPush(std::move(t_parked))) continue;
    if (!impl.qAdd.tryPush(std::move(t_parked)))
      TQ_BUG("!m_pImpl->m_qAdd.enqueue(t_parked)", "Monitoring queue is full, increase its size !");
  }
  impl.parked.clear();
  impl.enumFn = nullptr;
  impl.passes.fetch_add(1);
  if (firstFailure) std::rethrow_exception(firstFailure);
}

CExpected<bool> CCSMainThreadTaskScheduler::trySchedule(const Task& task) {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::trySchedule");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (task.name.empty()) return TQ_ERROR("Task with empty name");
  if (!task.fn) return TQ_ERROR("Task with empty functor");
  if (!m_pImpl->qAdd.tryPush(task)) return TQ_ERROR("Could not enqueue task");
  return true;
}

void CCSMainThreadTaskScheduler::schedule(const Task& task) {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::schedule");
  TQ_SERVICE_NEED_IMPL();
  TQ_BUG_IF(task.name.empty(), "Task with empty name");
  TQ_BUG_IF(!task.fn, "Task with empty functor");
  if (task.name.empty() || !task.fn) return;
  if (CCSOperatingSystem::GetCurrentThreadId() == m_pImpl->ownerTid) {
    auto result = trySchedule(task);
    if (result.isError()) CConsole::GetInstance().perr("%s\n", result.error().messageOnly());
    return;
  }
  uint32_t uScheduled = 0;
  for (int attempt = 0; attempt < kScheduleAttempts && uScheduled == 0; ++attempt) {
    auto result = trySchedule(task);
    if (!result.isError()) {
      uScheduled = 1;
      break;
    }
    CConsole::GetInstance().perr("[MTTS]: Overload (%s)\n", result.error().messageOnly());
    std::this_thread::sleep_for(kScheduleRetryPause);
  }
  TQ_BUG_IF(1 != uScheduled, "Inappropriate MTTS queue size");
}

CExpected<bool> CCSMainThreadTaskScheduler::remove(const std::string& name) {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::remove");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (name.empty()) return TQ_ERROR("Empty name");
  if (!m_pImpl->removal.insert(name).second) return TQ_ERROR("Already scheduled for removal");
  return true;
}

void CCSMainThreadTaskScheduler::enumerate(const std::function<void(Task&)>& fn) {
  TQ_TRACE_SCOPE("tqcore::CCSMainThreadTaskScheduler::enumerate");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->enumFn = fn;
}

namespace detail {
void ScheduleHaltOnMainThread() {
  Task halt;
  halt.name = "onAbortOrBug";
  halt.fn = [](Task&) {
    std::fputs("== MAIN THREAD CAUGHT DUE A BUG OR ABORT ON ANOTHER THREAD ==\n", stderr);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  CCoreServiceManager::GetInstance().service<CCSMainThreadTaskScheduler>().schedule(halt);
}
}  // namespace detail

}  // namespace tqcore
