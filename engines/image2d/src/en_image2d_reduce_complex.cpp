// The region walks of the floating complex records and CPXI16.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexF32)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexF64)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelComplexI16)
