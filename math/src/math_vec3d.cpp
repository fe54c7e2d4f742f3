#include "math_vec_module.h"
#include "math_type_io.h"

TQMATH_VEC_SOURCE_MODULE(double, 3, "math_vec3d")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<double, 3>);
