// A small program that uses the core services the way an executable does and then returns
// from main; the tests run it and look at its exit status and output.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core_app.h"
#include "core_service_globals.h"
#include "core_service_logger.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_services_probe");

namespace {

int UseServices(const char* logPath) {
  TQ_TRACE_SCOPE("core_services_probe::UseServices");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  tqcore::CCSLogger::SetupDefault(logPath, 512, 200);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([t] {
      TQ_TRACE_SCOPE("core_services_probe::worker");
      for (int i = 0; i < 20; ++i) ___ct.logI(nullptr, "worker %d entry %d", t, i);
    });
  }
  for (auto& w : workers) w.join();
  auto& scheduler = manager.service<tqcore::CCSMainThreadTaskScheduler>();
  int runs = 0;
  std::thread([&] { scheduler.schedule({"probe", [&](tqcore::CCSMainThreadTaskScheduler::Task&) { ++runs; }}); })
      .join();
  scheduler.monitor();
  scheduler.monitor();
  (void)scheduler.remove("probe");
  scheduler.monitor();
  tqcore::CApp::AtExitRegister("probe", [] {});
  return runs == 3 ? 0 : 3;
}

int FreshApplicationRecord() {
  std::printf("name=%s key9=%llu key12=%llu blocked=%d quit=%u\n", tqcore::CApp::Name().c_str(),
              static_cast<unsigned long long>(tqcore::CApp::GetNumericKey(9)),
              static_cast<unsigned long long>(tqcore::CApp::GetNumericKey(12)),
              tqcore::CApp::IsMainThreadBlocked() ? 1 : 0, tqcore::CApp::ApplicationShallQuit());
  std::fflush(stdout);
  for (const char* name : {"A", "B", "C"}) {
    tqcore::CApp::AtExitRegister(name, [name] {
      std::printf("atexit %s\n", name);
      std::fflush(stdout);
    });
  }
  tqcore::CApp::AtExitRegister("D", std::function<void()>());
  return 0;
}

// Saves two globals to the default file of the application "Viewer", or reads them back.
int Globals(bool save) {
  tqcore::CApp::SetName("Viewer");
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  if (save) {
    globals.set<int32_t>("count", 42);
    globals.set<std::string>("greeting", "hello");
    auto saved = globals.save("");
    if (saved.isError()) {
      std::fprintf(stderr, "%s\n", saved.error().message());
      return 4;
    }
    return 0;
  }
  auto loaded = globals.load("");
  if (loaded.isError()) {
    std::fprintf(stderr, "%s\n", loaded.error().message());
    return 5;
  }
  std::printf("count=%d greeting=%s\n", globals.get<int32_t>("count", -1),
              globals.get<std::string>("greeting", "").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc > 2) return UseServices(argv[2]);
  if (mode == "app") return FreshApplicationRecord();
  if (mode == "globals-save") return Globals(true);
  if (mode == "globals-load") return Globals(false);
  std::fprintf(stderr, "usage: %s exit <log> | app\n", argv[0]);
  return 2;
}
