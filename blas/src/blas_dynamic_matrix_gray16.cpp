// Matrix instances over GRAY16 pixels, apart from the others to keep compile units small.
#include "blas_dynamic_matrix_inlines.h"

TQBLAS_GRAY16_MATRIX_INSTANCES(TQBLAS_INSTANTIATE_MATRIX)
