// Helpers of the element-wise operators: the module keeps its place in the plug-in's load order (its trace module record).
#include "core_trace.h"

TQ_TRACE_MODULE("en_image2d_image_tool");
