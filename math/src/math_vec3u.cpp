#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(unsigned int, 3, "math_vec3u")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned int, 3>);
