// Handler CPU32 of "STATS": the type is not computed.
#include "core_error.h"
#include "core_trace.h"
#include "en_statistics.h"

TQ_EN_STATISTICS_REFUSED_HANDLER(CPU32, "en_statistics_image2d_cpxu4", 66)
