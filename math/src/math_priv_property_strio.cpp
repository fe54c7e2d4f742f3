// Text form of math vector properties ("p:vec3d=[1.5, -2, 3]") and of lists of them
// ("l:vector<vec2i>=[[1,2], [3,4]]"): the registration, in the order of the type lists. The
// converters are compiled by element family in math_priv_property_strio_<family>.cpp, so that
// none of these files is a slow build unit; see math_priv_property_strio_shared.h.
#include "math_priv_property_strio_shared.h"

namespace tqmath::detail {

void RegisterValueTextIO() {
#define TQMATH_VALUE_TEXT(name, ...)                                      \
  HandMadeConverter<__VA_ARGS__>(&tqcore::CTypes::RegisterPropertyStringIO, \
                                 SingleTextUnit<__VA_ARGS__>::make());
  TQMATH_MAIN_VECS(TQMATH_VALUE_TEXT)
#undef TQMATH_VALUE_TEXT
}

// Lists of the 26 vector types, then of the ten types that are stored only in lists.
void RegisterListTextIO() {
#define TQMATH_LIST_TEXT(name, ...)                                                   \
  HandMadeConverter<std::vector<__VA_ARGS__>>(&tqcore::CTypes::RegisterPropertyStringIO, \
                                              ListTextUnit<__VA_ARGS__>::make());
  TQMATH_MAIN_VECS(TQMATH_LIST_TEXT)
  TQMATH_EXTRA_VECS(TQMATH_LIST_TEXT, TQMATH_NONE)
#undef TQMATH_LIST_TEXT
}

}  // namespace tqmath::detail
