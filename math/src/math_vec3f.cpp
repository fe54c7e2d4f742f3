#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(float, 3, "math_vec3f")
