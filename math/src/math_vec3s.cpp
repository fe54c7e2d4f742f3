#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(short, 3, "math_vec3s")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<short, 3>);
