// The region walks of the 16-bit integer complex records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexI16)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexU16)
