// Small program the resource tests run as a child process, so that what they measure (wake-ups
// of an idle process, peak resident memory of a load) belongs to nothing but the case.
//   idle <log path> [trace]  logs one line, then prints the voluntary context switches of all
//                            its threads during one idle second
//   load <file>              prints the growth of the peak resident size (kB) over one
//                            CProperties::Load of the file, then the number of keys loaded
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core_properties.h"
#include "core_service_logger.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_resource_probe");

namespace {

long StatusField(const std::string& path, const char* field) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  long value = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof(line), f) != nullptr)
    if (std::strncmp(line, field, n) == 0) value = std::strtol(line + n, nullptr, 10);
  std::fclose(f);
  return value;
}

long VoluntarySwitchesOfAllThreads() {
  long total = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    total += StatusField(std::string("/proc/self/task/") + e->d_name + "/status", "voluntary_ctxt_switches:");
  }
  ::closedir(dir);
  return total;
}

void LogOneLine(const char* path) {
  TQ_TRACE_SCOPE("probe::LogOneLine");
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  logger.setDisabled(false);
  logger.setLevel(tqcore::CCSLogger::kLEVEL_NONE);
  tqcore::CCSLogger::SetupDefault(path, 8, 200);
  ___ct.logN(nullptr, "one line");
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "idle") == 0 && argc > 2) {
    if (argc > 3 && std::strcmp(argv[3], "trace") == 0) {
      tqcore::CCoreTrace::InjectTrackingThreadCallback(
          [](const char*, const char*, const tqcore::CCoreTrace::FlowItem&) {});
      ___cm.setTracingEnabled(true);
    }
    (void)tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSMainThreadTaskScheduler>();
    LogOneLine(argv[2]);
    // Let the line be written and the threads settle, then count one idle second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = VoluntarySwitchesOfAllThreads();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("%ld\n", VoluntarySwitchesOfAllThreads() - before);
    return 0;
  }
  if (std::strcmp(mode, "load") == 0 && argc > 2) {
    const long before = StatusField("/proc/self/status", "VmHWM:");
    auto loaded = tqcore::CProperties::Load(argv[2]);
    if (loaded.isError()) {
      std::fprintf(stderr, "%s\n", loaded.error().messageOnly());
      return 2;
    }
    const long after = StatusField("/proc/self/status", "VmHWM:");
    std::printf("%ld %llu\n", after - before, static_cast<unsigned long long>(loaded.get().keyCount()));
    return 0;
  }
  return 1;
}
