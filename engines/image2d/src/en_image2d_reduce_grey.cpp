// The region walks of the grey records.
#include "improc_statistics.h"

TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelGray16)
TQ_IMPROC_REDUCTION_INSTANCES(, ::tqacc::SPixelGray8)
