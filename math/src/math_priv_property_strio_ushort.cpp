// Text converters of the math vectors and lists of vectors whose elements are unsigned short;
// part of math_priv_property_strio (see math_priv_property_strio_shared.h).
#include "math_priv_property_strio_shared.h"

#define TQMATH_TEXT_FAMILY tqmath::detail::ETextFamily::kUShort
TQMATH_COMPILE_TEXT_FAMILY()
