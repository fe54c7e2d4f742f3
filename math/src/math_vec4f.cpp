#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(float, 4, "math_vec4f")

#include "math_console.h"

namespace tqmath {

void PrintVec(const Vec<float, 4>& a) { detail::PrintVec4(a, "%f "); }

}  // namespace tqmath
