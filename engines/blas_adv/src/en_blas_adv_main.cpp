// Entry points of the advanced linear-algebra engine.
#include "core_trace.h"
#include "en_blas_adv_private.h"

TQ_TRACE_MODULE("en_blas_adv_main");

#define TQ_EN_BLAS_ADV_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_BLAS_ADV_EXPORT void tq_acc_plugin_init() { tq_en_blas_adv::fastlet_rowcol2llh_precise(); }
TQ_EN_BLAS_ADV_EXPORT void tq_acc_plugin_teardown() { tq_en_blas_adv::remove_fastlet_rowcol2llh_precise(); }
