#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(double, 2, "math_vec2d")
