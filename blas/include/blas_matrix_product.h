#pragma once
// The matrix product over images: out = a · b, where a, b and out are one-layer images of the
// pixel record P whose elements are presented as T (blas_dynamic_matrix.h). Header code, so
// that engines that do not link the image-processing library have it.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "blas_dynamic_matrix.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqblas {

// Arithmetic "in T": floating types as they are; integer types in the unsigned type they
// promote to, which wraps exactly as T would and never overflows into undefined behaviour.
template <typename T, bool = std::is_floating_point_v<T>>
struct SMatrixArith {
  using type = T;
};
template <typename T>
struct SMatrixArith<T, false> {
  using type = std::make_unsigned_t<decltype(T() + T())>;
};
template <typename T>
using MatrixArith = typename SMatrixArith<T>::type;

// Each element of out is the sum over k of a(i, k)·b(k, j), accumulated in T in increasing k
// and stored converted to P. For floating T a term with an exact-zero factor is left out, so a
// zero meets a NaN or an infinity without spoiling the sum.
template <typename T, typename P>
tqcore::CExpected<bool> MatrixProduct(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& out) {
  TQ_TRACE_MODULE("blas_matrix_product");
  TQ_TRACE_SCOPE("tqblas::MatrixProduct");
  if (a.isNIL()) return TQ_ERROR("The first input image is NIL.");
  if (b.isNIL()) return TQ_ERROR("The second input image is NIL.");
  if (out.isNIL()) return TQ_ERROR("The output image is NIL.");
  if (a.widthInPixel() != b.heightInPixel())
    return TQ_ERROR("Columns number of the first image must have same rows number of second image.");
  if (out.heightInPixel() != a.heightInPixel())
    return TQ_ERROR("Output image must have same rows number of first image.");
  if (out.widthInPixel() != b.widthInPixel())
    return TQ_ERROR("Output image must have same cols number of second image.");
  if (a.info().type != b.info().type) return TQ_ERROR("The two input images must have same pixel type ");
  // Rows are walked as arrays of P: an image of another pixel size would be overrun.
  if (a.info().type != tqacc::PixelTypeFor<P>() || out.info().type != a.info().type)
    return TQ_ERROR("Pixel type does not match the element type");

  using A = MatrixArith<T>;
  const uint64_t nrows = a.heightInPixel(), inner = a.widthInPixel(), ncols = b.widthInPixel();
  tqacc::CImage2DPixelReader<P> readerA(a), readerB(b);
  tqacc::CImage2DPixelWriter<P> writer(out);
  // Each row of b is asked for once; rows are not assumed to follow each other in memory.
  std::vector<const P*> rowsB(inner);
  for (uint64_t k = 0; k < inner; ++k) {
    auto exp = readerB.scanlineAt(0, k);
    if (exp.isError()) return exp.error();
    if (nullptr == exp.get()) return TQ_ERROR("Input scan-line is NULL");
    rowsB[k] = exp.get();
  }
  std::vector<A> sums(ncols);
  for (uint64_t i = 0; i < nrows; ++i) {
    auto expA = readerA.scanlineAt(0, i);
    if (expA.isError()) return expA.error();
    const P* rowA = expA.get();
    if (nullptr == rowA) return TQ_ERROR("Input scan-line is NULL");
    auto expOut = writer.scanlineAt(0, i);
    if (expOut.isError()) return expOut.error();
    P* rowOut = expOut.get();
    if (nullptr == rowOut) return TQ_ERROR("Output scan-line is NULL");
    for (uint64_t j = 0; j < ncols; ++j) sums[j] = A(0);
    // k outside j keeps every sum in increasing k while b is read row by row.
    for (uint64_t k = 0; k < inner; ++k) {
      const T av = PixelToElement<T>(rowA[k]);
      const P* rowB = rowsB[k];
      if constexpr (std::is_floating_point_v<T>) {
        if (av == T(0)) continue;
        for (uint64_t j = 0; j < ncols; ++j) {
          const T bv = PixelToElement<T>(rowB[j]);
          if (bv != T(0)) sums[j] += av * bv;
        }
      } else {
        for (uint64_t j = 0; j < ncols; ++j) sums[j] += A(av) * A(PixelToElement<T>(rowB[j]));
      }
    }
    for (uint64_t j = 0; j < ncols; ++j) rowOut[j] = ElementToPixel<T, P>(static_cast<T>(sums[j]));
  }
  return true;
}

}  // namespace tqblas
