#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(double, 4, "math_vec4d")
