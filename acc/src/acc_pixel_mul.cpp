#include "acc_pixel_mul.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_mul");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_MUL_INSTANCE, )

}  // namespace tqacc
