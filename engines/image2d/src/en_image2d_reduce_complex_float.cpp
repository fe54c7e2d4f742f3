// The region walks of the floating complex records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexF32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexF64)
