#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(unsigned int, 2, "math_vec2u")
