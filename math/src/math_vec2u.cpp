#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned int, 2, "math_vec2u")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned int, 2>);
