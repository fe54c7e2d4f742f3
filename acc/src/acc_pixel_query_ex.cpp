#include "acc_pixel_query_ex.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_query_ex");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_QUERY_EX_INSTANCE, )

}  // namespace tqacc
