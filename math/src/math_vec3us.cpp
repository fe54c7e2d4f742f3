#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(unsigned short, 3, "math_vec3us")
