#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(int, 3, "math_vec3i")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<int, 3>);
