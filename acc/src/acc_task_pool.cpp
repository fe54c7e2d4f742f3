#include "acc_task_pool.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "core_trace.h"

TQ_TRACE_MODULE("acc_task_pool");

namespace tqacc::detail {

namespace {
thread_local bool tl_bPoolThread = false;

// At least two workers, so that one long task does not hold up every other caller.
uint64_t PoolSize() {
  const unsigned int hw = std::thread::hardware_concurrency();
  return std::max<uint64_t>(2, hw);
}
}  // namespace

struct CTaskPool::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::vector<std::thread> workers;
  bool stopping = false;

  // Takes the oldest queued task; false when none is queued.
  bool take(std::function<void()>& task) {
    std::lock_guard<std::mutex> lock(mutex);
    if (queue.empty()) return false;
    task = std::move(queue.front());
    queue.pop_front();
    return true;
  }

  void work() {
    tl_bPoolThread = true;
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        // Queued work still runs at exit: its owners may be waiting for it.
        if (queue.empty()) return;
        task = std::move(queue.front());
        queue.pop_front();
      }
      task();
    }
  }
};

CTaskPool& CTaskPool::Instance() {
  static CTaskPool pool;
  return pool;
}

CTaskPool::CTaskPool() : m_pImpl(new Impl) {}

CTaskPool::~CTaskPool() {
  {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->stopping = true;
  }
  m_pImpl->wake.notify_all();
  for (std::thread& worker : m_pImpl->workers) worker.join();
  delete m_pImpl;
}

void CTaskPool::enqueue(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    // Workers start with the first task, not at load.
    if (m_pImpl->workers.empty()) {
      const uint64_t n = PoolSize();
      m_pImpl->workers.reserve(n);
      for (uint64_t i = 0; i < n; ++i) m_pImpl->workers.emplace_back([this] { m_pImpl->work(); });
    }
    m_pImpl->queue.push_back(std::move(task));
  }
  m_pImpl->wake.notify_one();
}

bool CTaskPool::IsPoolThread() { return tl_bPoolThread; }

void CTaskPool::helpOrYield() {
  std::function<void()> task;
  if (tl_bPoolThread && m_pImpl->take(task)) {
    task();
    return;
  }
  std::this_thread::yield();
}

uint64_t CTaskPool::threadCount() const { return PoolSize(); }

void CTaskGroup::wait() {
  if (!CTaskPool::IsPoolThread()) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return 0 == m_state->running; });
    return;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      if (0 == m_state->running) return;
    }
    CTaskPool::Instance().helpOrYield();
  }
}

uint64_t CTaskGroup::running() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->running;
}

}  // namespace tqacc::detail
