#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(short, 2, "math_vec2s")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<short, 2>);
