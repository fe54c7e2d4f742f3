#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned long, 2, "math_vec2z")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<uint64_t, 2>);
