// Matrix instances over RGBA and GRAY8 pixels, apart from the others to keep compile units small.
#include "blas_dynamic_matrix_inlines.h"

TQBLAS_RGBA_GRAY8_MATRIX_INSTANCES(TQBLAS_INSTANTIATE_MATRIX)
