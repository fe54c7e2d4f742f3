#include "acc_pixel_diff.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_diff");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_DIFF_INSTANCE, )
template TQACC_API SPixelRGBF32 PixelDiff<SPixelRGBF32>(const SPixelRGBF32&, const SPixelRGBF32&);

}  // namespace tqacc
