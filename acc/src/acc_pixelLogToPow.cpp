#include "acc_pixelLogToPow.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixelLogToPow");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_LOG_TO_POW_INSTANCE, )

}  // namespace tqacc
