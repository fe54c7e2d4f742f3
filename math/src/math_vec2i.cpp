#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(int, 2, "math_vec2i")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<int, 2>);
