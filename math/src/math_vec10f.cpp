#include "core_trace.h"

// The 10-element vectors are compiled inline; the module keeps the library's record set.
TQ_TRACE_MODULE("math_vec10f");
