// Handler CPI32 of "STATS": the type is not computed.
#include "core_error.h"
#include "core_trace.h"
#include "en_statistics.h"

TQ_EN_STATISTICS_REFUSED_HANDLER(CPI32, "en_statistics_image2d_cpxi4", 66)
