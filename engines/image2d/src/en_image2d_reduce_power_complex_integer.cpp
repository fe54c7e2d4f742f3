// The power-mean walks of the complex integer records.
#include "improc_power_means.h"

TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexI16)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexI32)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexU16)
TQ_IMPROC_POWER_MEANS_INSTANCES(, ::tqacc::SPixelComplexU32)
