// Fixture plug-in of the engine loader tests. Each entry point, and the unload callback that
// the init entry registers under the fixture's name, appends one line "<entry> <name>" to the
// file named by TQ_ACC_PLUGIN_LOG, so a test sees which entries ran and in which order.
// Built once per fixture name; FIXTURE_NO_TEARDOWN leaves the teardown entry out, and
// FIXTURE_TRIVIAL makes entries that do nothing (the scan benchmark's plug-in).
#include <cstdio>
#include <cstdlib>

#include "acc_service_engine_loader.h"

#define TQ_FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
void Record(const char* entry) {
  const char* path = std::getenv("TQ_ACC_PLUGIN_LOG");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %s\n", entry, FIXTURE_NAME);
    std::fclose(file);
  }
}
}  // namespace

#ifdef FIXTURE_TRIVIAL
TQ_FIXTURE_EXPORT void tq_acc_plugin_init() {}
#else
TQ_FIXTURE_EXPORT void tq_acc_plugin_init() {
  Record("init");
  tqacc::CCSEngineLoader::RegisterUnloadCallback(FIXTURE_NAME, [] { Record("callback"); });
}
#endif

#ifndef FIXTURE_NO_TEARDOWN
TQ_FIXTURE_EXPORT void tq_acc_plugin_teardown() { Record("teardown"); }
#endif
