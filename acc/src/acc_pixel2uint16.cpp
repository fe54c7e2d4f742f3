#include "acc_pixel2uint16.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel2uint16");

namespace tqacc {

TQACC_PIXEL2UINT16_INSTANCES()

}  // namespace tqacc
