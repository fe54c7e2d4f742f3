#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(float, 4, "math_vec4f")

#include "math_console.h"
#include "math_type_io.h"

namespace tqmath {

void PrintVec(const Vec<float, 4>& a) { detail::PrintVec4(a, "%f "); }

}  // namespace tqmath

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<float, 4>);
