// Entry points of the world-map plug-in: the registrars at init, the removers in the same order
// at teardown.
#include "en_geomap_ops.h"

TQ_TRACE_MODULE("en_geomap_main");

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_geomap::fastlet_createoverlay();
  tq_en_geomap::fastlet_createoverlay_npoints();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_geomap::remove_fastlet_createoverlay();
  tq_en_geomap::remove_fastlet_createoverlay_npoints();
}
