// Entry points of the default coordinate-conversion engine: init adds the twelve operations,
// teardown removes them, both in the same order.
#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_main");

#define TQ_EN_CCD_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_CCD_EXPORT void tq_acc_plugin_init() {
#define TQ_EN_CCD_ADD(suffix) tq_en_coordconv_default::fastlet_##suffix();
  TQ_EN_CCD_OPERATIONS(TQ_EN_CCD_ADD)
#undef TQ_EN_CCD_ADD
}

TQ_EN_CCD_EXPORT void tq_acc_plugin_teardown() {
#define TQ_EN_CCD_REMOVE(suffix) tq_en_coordconv_default::remove_fastlet_##suffix();
  TQ_EN_CCD_OPERATIONS(TQ_EN_CCD_REMOVE)
#undef TQ_EN_CCD_REMOVE
}
