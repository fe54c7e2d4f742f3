#include "acc_pixel2float32.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel2float32");

namespace tqacc {

TQACC_PIXEL2FLOAT32_INSTANCES()
TQACC_PIXEL2FLOAT32_INTERNAL_INSTANCES

}  // namespace tqacc
