// Loaded with dlopen by the service manager tests: finds services through its own copy of
// the lookup template.
#include "core_service_manager.h"
#include "core_service_probe.h"

extern "C" __attribute__((visibility("default"))) void* tq_probe_find_service() {
  return &tqcore::CCoreServiceManager::GetInstance().service<tqtest::CProbeService>();
}

extern "C" __attribute__((visibility("default"))) void* tq_probe_manager() {
  return &tqcore::CCoreServiceManager::GetInstance();
}
