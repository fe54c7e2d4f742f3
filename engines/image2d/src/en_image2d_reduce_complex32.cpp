// The region walks of the 32-bit integer complex records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexI32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexU32)
