// Entry points of the complex computation plug-in: the registrars at init, the removers in the
// same order at teardown.
#include "en_complex_computation_ops.h"

TQ_TRACE_MODULE("en_complex_computation_main");

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_complex_computation::fastlet_complex_product_image();
  tq_en_complex_computation::fastlet_complex_conjugate();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_complex_computation::remove_fastlet_complex_product_image();
  tq_en_complex_computation::remove_fastlet_complex_conjugate();
}
