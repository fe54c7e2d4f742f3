// Entry points of the VAVERU processing engine.
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_vaveru_proc_fastlets.h"

TQ_TRACE_MODULE("en_vaveru_proc_main");

namespace tq_en_vaveru_proc {
void fastlet_rotomirror();
void remove_fastlet_rotomirror();
}  // namespace tq_en_vaveru_proc

#define TQ_EN_VPROC_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_VPROC_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_vaveru_proc::fastlet_rotomirror();
}

TQ_EN_VPROC_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_vaveru_proc::remove_fastlet_rotomirror();
}
