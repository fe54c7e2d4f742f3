#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned short, 2, "math_vec2us")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned short, 2>);
