#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(int, 4, "math_vec4i")

#include "math_console.h"
#include "math_type_io.h"

namespace tqmath {

void PrintVec(const Vec<int, 4>& a) { detail::PrintVec4(a, "%d "); }

}  // namespace tqmath

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<int, 4>);
