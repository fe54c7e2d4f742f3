#include "acc_pixelPow.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixelPow");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_POW_INSTANCE, )

}  // namespace tqacc
