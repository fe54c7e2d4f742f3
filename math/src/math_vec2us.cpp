#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(unsigned short, 2, "math_vec2us")
