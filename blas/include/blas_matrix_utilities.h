#pragma once
// Whole-matrix helpers over tqblas::CMatrix.
#include "blas_dynamic_matrix.h"
#include "blas_export.h"
#include "core_expected.h"

namespace tqblas {

class CMatrixUtilities {
 public:
  CMatrixUtilities& operator=(const CMatrixUtilities&) { return *this; }
  CMatrixUtilities& operator=(CMatrixUtilities&&) { return *this; }

  // The elements of in into out, through the image pixel copy (its errors unchanged); errors
  // "Input matrix is NIL." and "Output matrix is NIL.".
  template <typename T, typename P>
  static tqcore::CExpected<bool> Copy(CMatrix<T, P>& out, const CMatrix<T, P>& in);
};

#define TQBLAS_EXTERN_MATRIX_COPY(T, P) \
  extern template TQBLAS_API tqcore::CExpected<bool> CMatrixUtilities::Copy(CMatrix<T, P>&, const CMatrix<T, P>&);
TQBLAS_MATRIX_INSTANCES(TQBLAS_EXTERN_MATRIX_COPY)
#undef TQBLAS_EXTERN_MATRIX_COPY

}  // namespace tqblas
