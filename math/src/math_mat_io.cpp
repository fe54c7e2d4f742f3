// Converters of the square matrix types.
#include "math_type_io.h"

#define TQMATH_DEFINE_MAT_IO(name, ...) TQMATH_DEFINE_VALUE_IO(__VA_ARGS__);
TQMATH_MATS(TQMATH_DEFINE_MAT_IO)
