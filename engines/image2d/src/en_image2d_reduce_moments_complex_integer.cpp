// The mean and deviation walks of the integer complex records but CPXI16.
#include "improc_statistics_mean.h"

TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexI32)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexU16)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexU32)
