// Entry points of the image-3D engine: init registers the three operations (and the keywords
// of two of them), teardown removes the operations in the same order. The keywords stay: the
// script interface has no removal of one keyword, and the engine loader keeps plug-ins loaded
// until the process ends, so their handlers' code stays too; once the operations are gone they
// answer "Related fastlet not found".
#include "core_trace.h"
#include "en_image3d_ops.h"

TQ_TRACE_MODULE("en_image3d_main");

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_image3d::fastlet_dump_image3d();
  tq_en_image3d::fastlet_spectralget();
  tq_en_image3d::fastlet_extractband();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_image3d::remove_fastlet_dump_image3d();
  tq_en_image3d::remove_fastlet_spectralget();
  tq_en_image3d::remove_fastlet_extractband();
}
