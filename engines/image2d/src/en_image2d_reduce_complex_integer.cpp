// The region walks of the integer complex records but CPXI16.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexI32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexU16)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexU32)
