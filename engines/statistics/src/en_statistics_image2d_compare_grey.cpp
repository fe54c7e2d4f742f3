// The tile functions of the comparison of grey-level, real and 16-bit colour images.
#include "en_statistics_compare_tile.h"

TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGB16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelGray8)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelGray16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelF32)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelF64)
