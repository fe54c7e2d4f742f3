#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(float, 3, "math_vec3f")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<float, 3>);
