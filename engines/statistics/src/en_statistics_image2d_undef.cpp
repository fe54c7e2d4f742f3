// Handler UNDEF of "STATS": the type is not computed.
#include "core_error.h"
#include "core_trace.h"
#include "en_statistics.h"

TQ_EN_STATISTICS_REFUSED_HANDLER(UNDEF, "en_statistics_image2d_undef", 66)
