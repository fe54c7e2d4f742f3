#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(double, 4, "math_vec4d")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<double, 4>);
