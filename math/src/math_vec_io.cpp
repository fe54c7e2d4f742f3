// Converters of the vector types that have no source module of their own: three 4-element
// value types and the types that are stored only as list items.
#include "math_type_io.h"

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<short, 4>);
TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned int, 4>);
TQMATH_DEFINE_VALUE_IO(tqmath::Vec<unsigned short, 4>);

#define TQMATH_DEFINE_LIST_ONLY_IO(name, ...) TQMATH_LIST_ONLY_IO(, __VA_ARGS__);
TQMATH_EXTRA_VECS(TQMATH_DEFINE_LIST_ONLY_IO, TQMATH_NONE)
