// Converters of the square matrix types of float; those of int and double are in
// math_mat_io_int.cpp and math_mat_io_double.cpp, so that no file is a slow build unit.
#include "math_type_io.h"

TQMATH_DEFINE_MAT_IO_OF(float);
