// Converters of the square matrix types of int; part of math_mat_io.
#include "math_type_io.h"

TQMATH_DEFINE_MAT_IO_OF(int);
