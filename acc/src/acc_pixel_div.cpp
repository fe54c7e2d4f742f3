#include "acc_pixel_div.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_div");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_DIV_INSTANCE, )

}  // namespace tqacc
