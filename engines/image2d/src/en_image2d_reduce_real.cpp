// The region walks of the real records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelF32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelF64)
