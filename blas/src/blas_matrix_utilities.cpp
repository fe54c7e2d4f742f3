#include "blas_matrix_utilities.h"

#include "acc_image2d_utility.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("blas_matrix_utilities");

namespace tqblas {

template <typename T, typename P>
tqcore::CExpected<bool> CMatrixUtilities::Copy(CMatrix<T, P>& out, const CMatrix<T, P>& in) {
  TQ_TRACE_SCOPE("tqblas::CMatrixUtilities::Copy");
  if (in.isNIL()) return TQ_ERROR("Input matrix is NIL.");
  if (out.isNIL()) return TQ_ERROR("Output matrix is NIL.");
  return tqacc::CImage2DUtility::PixelCopy(out.image(), in.image());
}

#define TQBLAS_INSTANTIATE_MATRIX_COPY(T, P) \
  template tqcore::CExpected<bool> CMatrixUtilities::Copy(CMatrix<T, P>&, const CMatrix<T, P>&);
TQBLAS_MATRIX_INSTANCES(TQBLAS_INSTANTIATE_MATRIX_COPY)
#undef TQBLAS_INSTANTIATE_MATRIX_COPY

}  // namespace tqblas
