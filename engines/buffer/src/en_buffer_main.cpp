// Entry points of the buffer plug-in: the registrars at init, the removers in the same order at
// teardown.
#include "en_buffer_ops.h"

TQ_TRACE_MODULE("en_buffer_main");

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_buffer::fastlet_dump_buffer();
  tq_en_buffer::fastlet_max_buffer();
  tq_en_buffer::fastlet_min_buffer();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_buffer::remove_fastlet_dump_buffer();
  tq_en_buffer::remove_fastlet_max_buffer();
  tq_en_buffer::remove_fastlet_min_buffer();
}
