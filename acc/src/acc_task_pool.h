#pragma once
// The library's task pool: a fixed set of worker threads, started on first use and joined at
// exit, that run the line tasks and the tiler's reductions. A thread per call (what the
// standard library's asynchronous launch does) would let a 20000-line image start 20000
// threads; the pool bounds that by its size, and callers bound how many tasks they keep
// outstanding.
//
// A pool thread that waits for pool work runs queued tasks itself while it waits
// (helpOrYield), so work that waits for other pool work cannot starve the pool.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace tqacc::detail {

class CTaskPool {
 public:
  static CTaskPool& Instance();

  // Queues fn; its result (or exception) comes back through the future.
  template <typename F>
  auto submit(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    std::future<R> future = task->get_future();
    enqueue([task]() { (*task)(); });
    return future;
  }

  // On a pool thread: runs one queued task, or yields when none is queued. On any other
  // thread: yields.
  void helpOrYield();
  static bool IsPoolThread();
  uint64_t threadCount() const;

  CTaskPool(const CTaskPool&) = delete;
  CTaskPool& operator=(const CTaskPool&) = delete;

 private:
  CTaskPool();
  ~CTaskPool();
  void enqueue(std::function<void()> task);

  struct Impl;
  Impl* m_pImpl;
};

// Counts the pool tasks that an owner started, so the owner can wait for the last of them
// before it goes away or replaces what the tasks read.
class CTaskGroup {
 public:
  CTaskGroup() : m_state(std::make_shared<State>()) {}
  CTaskGroup(const CTaskGroup&) = delete;
  CTaskGroup& operator=(const CTaskGroup&) = delete;

  // fn on the pool, counted in this group until it has finished.
  template <typename F>
  auto submit(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    std::shared_ptr<State> state = m_state;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      ++state->running;
    }
    return CTaskPool::Instance().submit([state, body = std::forward<F>(fn)]() mutable {
      struct Done {
        State* s;
        ~Done() {
          {
            std::lock_guard<std::mutex> lock(s->mutex);
            --s->running;
          }
          s->idle.notify_all();
        }
      } done{state.get()};
      return body();
    });
  }
  // Returns when every task of the group has finished.
  void wait();
  uint64_t running() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable idle;
    uint64_t running = 0;
  };
  std::shared_ptr<State> m_state;
};

}  // namespace tqacc::detail
