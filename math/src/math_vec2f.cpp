#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(float, 2, "math_vec2f")
