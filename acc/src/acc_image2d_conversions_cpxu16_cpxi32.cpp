// Conversion cells of two matrix rows.
#include "acc_image2d_conversions_impl.h"

namespace tqacc::detail {
TQACC_CONVERSION_ROWS(SPixelComplexU16, SPixelComplexI32)
}  // namespace tqacc::detail
