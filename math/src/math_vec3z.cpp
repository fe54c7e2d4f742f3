#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned long, 3, "math_vec3z")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<uint64_t, 3>);
