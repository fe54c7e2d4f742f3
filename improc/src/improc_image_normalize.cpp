// Normalisation: the module keeps its place in the library's load order (its trace module record).
#include "core_trace.h"

TQ_TRACE_MODULE("improc_image_normalize");
