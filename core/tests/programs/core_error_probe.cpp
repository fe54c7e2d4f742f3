// Small program the error and abort tests run as a child process, with the default abort
// handler in place: each mode ends in one report.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core_abort.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_error_probe");

namespace {

tqcore::CExpected<int> Fail() {
  TQ_TRACE_SCOPE("probe::Fail");
  return TQ_ERROR("Probe failure");
}

}  // namespace

int main(int argc, char** argv) {
  TQ_TRACE_SCOPE("probe::main");
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "drop") == 0) {
    tqcore::CExpected<int> result = Fail();
    if (result.isError()) return 3;  // looked at, never handled: the drop is the report
  } else if (std::strcmp(mode, "idle") == 0) {
    // One error made and handled, then the resident size: the pool's records stay untouched.
    tqcore::CExpected<int> result = Fail();
    (void)result.error();
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof(line), status) != nullptr)
      if (std::strncmp(line, "VmRSS:", 6) == 0) std::fputs(line + 6, stdout);
    if (status != nullptr) std::fclose(status);
  } else if (std::strcmp(mode, "get") == 0) {
    tqcore::CAbort::SetShallExitOnBug(true);
    tqcore::CExpected<int> result = Fail();
    return result.get();
  } else if (std::strcmp(mode, "bug-exit") == 0) {
    tqcore::CAbort::SetShallExitOnBug(true);
    tqcore::CAbort::GetInstance().bug("cond", "msg", 17, "m", "f");
  } else if (std::strcmp(mode, "abort-main") == 0) {
    tqcore::CAbort::GetInstance().abort("cond", "msg", 17, "m", "f");
  } else if (std::strcmp(mode, "flow-exit") == 0) {
    // Returns from main while the tracking thread runs: it is stopped and joined at exit.
    static std::atomic<int> items{0};
    tqcore::CCoreTrace::InjectTrackingThreadCallback(
        [](const char* text, const char*, const tqcore::CCoreTrace::FlowItem&) { items += text != nullptr; });
    ___cm.setTracingEnabled(true);
    for (int i = 0; i < 1000; ++i) (void)Fail().error();
    std::printf("%d\n", tqcore::CFlowTrackingHandler::Instance().isRunning() ? 1 : 0);
  } else if (std::strcmp(mode, "abort-worker") == 0) {
    tqcore::CAbort::GetInstance();  // the main thread builds the handler
    std::thread([] { tqcore::CAbort::GetInstance().abort("cond", "msg", 17, "m", "f"); }).join();
  }
  return 0;
}
