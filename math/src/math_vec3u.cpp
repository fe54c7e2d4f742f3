#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(unsigned int, 3, "math_vec3u")
