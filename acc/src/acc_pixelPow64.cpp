#include "acc_pixelPow64.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixelPow64");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_POW64_INSTANCE, )

}  // namespace tqacc
