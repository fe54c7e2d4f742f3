#include "acc_pixel_sum.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_sum");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_SUM_INSTANCE, )

}  // namespace tqacc
