// The mean and deviation walks of the real and grey records.
#include "improc_statistics_mean.h"

TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelF32)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelF64)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelGray16)
TQ_IMPROC_MOMENT_INSTANCES(, ::tqacc::SPixelGray8)
