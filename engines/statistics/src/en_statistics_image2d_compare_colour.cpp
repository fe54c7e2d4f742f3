// The tile functions of the comparison of 8-bit colour and complex double images.
#include "en_statistics_compare_tile.h"

TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGB24)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelBGR24)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGBA)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelABGR)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexF64)
