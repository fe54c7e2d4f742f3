// The region walks of the real and grey records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelF32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelF64)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelGray16)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelGray8)
