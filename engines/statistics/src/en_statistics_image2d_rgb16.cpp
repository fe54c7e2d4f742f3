// Handler RGB16 of "STATS": the type is not computed.
#include "core_error.h"
#include "core_trace.h"
#include "en_statistics.h"

TQ_EN_STATISTICS_REFUSED_HANDLER(RGB16, "en_statistics_image2d_rgb16", 67)
