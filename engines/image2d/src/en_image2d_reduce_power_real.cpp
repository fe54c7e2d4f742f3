// The power-mean walks of the real and grey records.
#include "improc_power_means.h"

TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelF32)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelF64)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelGray16)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelGray8)
