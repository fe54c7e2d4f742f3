#include "core_trace.h"

TQ_TRACE_MODULE("improc_image_op_mul");
