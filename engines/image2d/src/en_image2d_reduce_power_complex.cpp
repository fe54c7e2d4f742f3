// The power-mean walks of the complex floating-point records (the integer ones have their own
// module, which keeps each under the compile-time budget).
#include "improc_power_means.h"

TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexF32)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexF64)
