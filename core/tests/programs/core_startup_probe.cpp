// A program linked only to the core: lists what the core made when it was loaded, or runs
// threads that print and make errors while the process ends; the tests run it as a child
// (also under valgrind when it is installed).
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core_console.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_framework.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_startup_probe");

namespace {

// Every trace module with its ordinal (registration order), then the sub-frameworks.
int List() {
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  for (const auto* module : modules) std::printf("module %s %u\n", module->modName(), module->ordinal());
  tqcore::CFramework::EnumerateSubFrameworks(
      [](const std::string& name, uint32_t, const std::string& version, const std::string&) {
        std::printf("framework %s %s\n", name.c_str(), version.c_str());
      });
  return 0;
}

tqcore::CExpected<int> Fail(int i) {
  TQ_TRACE_SCOPE("core_startup_probe::Fail");
  if (i % 2 == 0) return TQ_ERROR("Probe failure");
  return i;
}

// Sixteen threads print through the console and make (and handle) errors; the services and
// their threads are in use when main returns.
int Threads() {
  TQ_TRACE_SCOPE("core_startup_probe::Threads");
  (void)tqcore::CCoreServiceManager::GetInstance();
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([t] {
      TQ_TRACE_SCOPE("core_startup_probe::worker");
      int handled = 0;
      for (int i = 0; i < 50; ++i) {
        tqcore::CExpected<int> r = Fail(i);
        if (r.isError()) {
          if (r.error().message() != nullptr) ++handled;
        }
        ___ct.logE(nullptr, "worker %d step %d", t, i);
      }
      tqcore::CConsole::GetInstance().pout("thread %d handled %d\n", t, handled);
    });
  }
  for (auto& thread : threads) thread.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list") return List();
  if (mode == "threads") return Threads();
  std::fprintf(stderr, "usage: %s list|threads\n", argv[0]);
  return 2;
}
