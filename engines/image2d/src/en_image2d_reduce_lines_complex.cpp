// The column and row sum walks of the complex records.
#include "improc_line_sums_walk.h"

TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexF32)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexF64)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexI16)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexI32)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexU16)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelComplexU32)
