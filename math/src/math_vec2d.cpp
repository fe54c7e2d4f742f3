#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(double, 2, "math_vec2d")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<double, 2>);
