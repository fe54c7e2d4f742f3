#include "acc_pixel_mul_complex.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_mul_complex");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_MUL_COMPLEX_INSTANCE, )

}  // namespace tqacc
