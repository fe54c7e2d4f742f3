#include "core_trace.h"
#include "math_type_io.h"

// The 10-element vectors are compiled inline; the module keeps the library's record set and
// compiles the converters of its type.
TQ_TRACE_MODULE("math_vec10us");

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned short, 10>);
