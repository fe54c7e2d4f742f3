#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(float, 2, "math_vec2f")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<float, 2>);
