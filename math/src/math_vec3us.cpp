#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned short, 3, "math_vec3us")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned short, 3>);
