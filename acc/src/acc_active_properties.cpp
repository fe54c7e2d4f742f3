#include "acc_active_properties.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "acc_pixel_types.h"
#include "acc_service_registry_image2d.h"
#include "core_abort.h"
#include "core_buffer_any.h"
#include "core_buffer_heap.h"
#include "core_console.h"
#include "core_mpmc_queue.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_active_properties");

namespace tqacc {

namespace {

using tqcore::CCSMainThreadTaskScheduler;
constexpr int kWAIT_TRIES = 100;
constexpr auto kWAIT_PAUSE = std::chrono::milliseconds(10);
constexpr uint32_t kNO_IMAGE = 0xFFFFFFFFu;

// Task names are the property name and a number of their own, so two calls for one property
// never remove each other's task.
std::string TaskName(const std::string& name) {
  static std::atomic<uint64_t> calls{0};
  return name + "#" + std::to_string(calls.fetch_add(1) + 1);
}

// What one call shares with its scheduled task. The task holds it too, so nothing the task
// touches goes away when the call returns; once the call has given up (abandoned) the task
// only removes itself.
template <typename Message>
struct SCallState {
  SCallState() : queue(2) {}
  std::mutex lock;
  bool abandoned = false;
  tqcore::CMPMCQueue<Message, 64> queue;
  // Writer only.
  bool firstPass = true;
  uint32_t parkedId = 0;
};

// The error callback of the global store's typed read and write of one pass.
tqcore::CPropertyErrorHandler ErrorNote(const tqcore::CCoreTrace& scope, bool& ok) {
  return [&scope, &ok](const std::string& key, const tqcore::CError& error) {
    scope.logN(nullptr, "[%s]: Error %s", key.c_str(), error.message());
    ok = false;
  };
}

void RemoveTask(const std::string& taskName) {
  auto removed = tqcore::CCoreServiceManager::GetInstance().service<CCSMainThreadTaskScheduler>().remove(taskName);
  if (removed.isError()) (void)removed.error();
}

// Common start of both calls: the name, the services, the property's kind.
tqcore::CExpected<bool> CheckProperty(const tqcore::CCoreTrace& scope, const std::string& name) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  (void)manager.service<CCSMainThreadTaskScheduler>();
  auto& globals = manager.service<tqcore::CCSGlobals>();
  if (!globals.isActiveProperty(name))
    return TQ_ERROR_AT(scope, __LINE__,
                       tqcore::StringFormat("\"%s\" is not an active property in GLOBALS", name.c_str()).c_str());
  scope.logN(nullptr, "[%s]: Active property found in GLOBALS:", name.c_str());
  return true;
}

// Schedules the step under its own task name and waits for the completion message; on
// "Timeout" the state is abandoned under its lock and onAbandon undoes what the step did.
template <typename Message, typename Step, typename Abandon>
tqcore::CExpected<bool> RunOnMainThread(const tqcore::CCoreTrace& scope, const std::string& name,
                                        const std::shared_ptr<SCallState<Message>>& state, Step step,
                                        Abandon onAbandon, Message& out) {
  CCSMainThreadTaskScheduler::Task task;
  task.name = TaskName(name);
  task.fn = [state, step](CCSMainThreadTaskScheduler::Task& self) {
    std::lock_guard<std::mutex> lock(state->lock);
    if (state->abandoned) {
      RemoveTask(self.name);
      return;
    }
    step(*state, self.name);
  };
  tqcore::CCoreServiceManager::GetInstance().service<CCSMainThreadTaskScheduler>().schedule(task);
  for (int tries = 0; tries < kWAIT_TRIES; ++tries) {
    if (state->queue.tryPop(out)) return true;
    std::this_thread::sleep_for(kWAIT_PAUSE);
  }
  std::lock_guard<std::mutex> lock(state->lock);
  // A message that arrived during the last pause still counts.
  if (state->queue.tryPop(out)) return true;
  state->abandoned = true;
  onAbandon(*state);
  return TQ_ERROR_AT(scope, __LINE__, "Timeout");
}

}  // namespace

tqcore::CExpected<CImage2D> GetActivePropertyImage(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::GetActivePropertyImage");
  if (name.empty()) return TQ_ERROR("Invalid name");
  const bool onMainThread = tqcore::IsThisThreadTheMainThread();
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
  using State = SCallState<tqcore::CHeapBuffer>;
  auto state = std::make_shared<State>();
  auto checked = CheckProperty(___ct, name);
  if (checked.isError()) return checked.error();

  const tqcore::CCoreTrace& scope = ___ct;
  // Reads the property's set (running the owner's getter) as a buffer.
  auto readSet = [name, &scope]() {
    bool ok = true;
    auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
    const tqcore::CProperties set = globals.get<tqcore::CProperties>(name, tqcore::CProperties(), ErrorNote(scope, ok));
    return tqcore::CAny2BufferHelper<tqcore::CProperties>::to(set);
  };
  tqcore::CHeapBuffer out;
  if (onMainThread) {
    out = readSet();
  } else {
    // The task outlives this call's stack: it logs through its own scope.
    auto step = [name](State& s, const std::string& taskName) {
      TQ_TRACE_SCOPE("tqacc::GetActivePropertyImage");
      bool ok = true;
      auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
      const tqcore::CProperties set =
          globals.get<tqcore::CProperties>(name, tqcore::CProperties(), ErrorNote(___ct, ok));
      if (!s.queue.tryPush(tqcore::CAny2BufferHelper<tqcore::CProperties>::to(set)))
        TQ_BUG("!qApp.enqueue(out)", "Could not enqueue completion message");
      RemoveTask(taskName);
    };
    auto waited = RunOnMainThread<tqcore::CHeapBuffer>(___ct, name, state, step, [](State&) {}, out);
    if (waited.isError()) return waited.error();
  }

  const tqcore::CProperties set = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(out);
  const uint32_t id = tqcore::PGet<uint32_t>(set, "image_id", kNO_IMAGE);
  if (!registry.contains(id))
    return TQ_ERROR(tqcore::StringFormat("[%s]: No image found in registry.", name.c_str()).c_str());
  CImage2D image = registry.item(id);
  auto removed = registry.itemRemove(id);
  if (removed.isError()) ___ct.logE(nullptr, "%s E=%s", "itemRemove", removed.error().message());
  ___ct.logN(nullptr, "[%s]: Got internal image (%zux%zu-%s) (id=%u)", name.c_str(), size_t(image.widthInPixel()),
             size_t(image.heightInPixel()), PixelTypeToString(image.info().type), id);
  return image;
}

tqcore::CExpected<bool> SetActivePropertyImage(const std::string& name, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::SetActivePropertyImage");
  if (name.empty()) return TQ_ERROR("Invalid name");
  const bool onMainThread = tqcore::IsThisThreadTheMainThread();
  using State = SCallState<bool>;
  auto state = std::make_shared<State>();
  auto checked = CheckProperty(___ct, name);
  if (checked.isError()) return checked.error();

  // The task keeps its own handle on the image: the caller's may be gone when it runs.
  auto step = [name, image](State& s, const std::string& taskName) {
    TQ_TRACE_SCOPE("tqacc::SetActivePropertyImage");
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto& globals = manager.service<tqcore::CCSGlobals>();
    bool ok = true;
    tqcore::CProperties set = globals.get<tqcore::CProperties>(name, tqcore::CProperties(), ErrorNote(___ct, ok));
    if (s.firstPass) {
      CImage2D parked = image;
      auto added = manager.service<CCSImage2DRegistry>().itemAdd(parked);
      const uint32_t id = added.get();
      s.parkedId = id;
      auto setId = tqcore::PSet<uint32_t>(set, "image_id", id);
      if (setId.isError()) ErrorNote(___ct, ok)("image_id", setId.error());
      auto setClear = tqcore::PSet<bool>(set, "clear_request", image.isNIL());
      if (setClear.isError()) ErrorNote(___ct, ok)("clear_request", setClear.error());
      globals.set<tqcore::CProperties>(name, set, ErrorNote(___ct, ok));
      s.firstPass = false;
      ___ct.logN(nullptr, "[%s]: %s", name.c_str(), ok ? "UPDATED" : "ERROR");
      return;
    }
    if (tqcore::PGet<bool>(set, "workarea_ready", false)) {
      if (!s.queue.tryPush(true)) TQ_BUG("!qApp.enqueue(true)", "Could not enqueue completion message");
      RemoveTask(taskName);
    } else {
      tqcore::CConsole::GetInstance().perr("[%s]: Retrying...\n", name.c_str());
    }
  };
  if (onMainThread) {
    step(*state, std::string());
    return true;
  }
  // On "Timeout" the image parked by the first pass leaves the registry again, unless the
  // owner has taken it already.
  auto unpark = [](State& s) {
    if (0 == s.parkedId) return;
    auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
    if (!registry.contains(s.parkedId)) return;
    auto removed = registry.itemRemove(s.parkedId);
    if (removed.isError()) (void)removed.error();
  };
  bool done = false;
  auto waited = RunOnMainThread<bool>(___ct, name, state, step, unpark, done);
  if (waited.isError()) return waited.error();
  return true;
}

}  // namespace tqacc
