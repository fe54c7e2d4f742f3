// The mean and deviation walks of the floating complex records and CPXI16.
#include "improc_statistics_mean.h"

TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexF32)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexF64)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelComplexI16)
