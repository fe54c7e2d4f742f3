// BLAS::MATRIX_PRODUCT_ROWS: C = A·Bᵀ, every row of A against every row of B, both walked
// along their rows; terms with a zero factor are skipped.
#include <string>

#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_matrix_product_rows");

namespace tq_en_blas {

namespace {

// Element type and pixel of A and B, accumulator and pixel of C.
template <typename T, typename PA, typename PC>
Result matrixProductRowsOf(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) {
  TQ_TRACE_SCOPE("tq_en_blas::matrixProductRows");
  if (a.isNIL()) return TQ_ERROR("Error. The first input image is NIL");
  if (b.isNIL()) return TQ_ERROR("Error. The second input image is NIL");
  if (c.isNIL()) return TQ_ERROR("Error. The output image is NIL");
  if (a.widthInPixel() != b.widthInPixel())
    return TQ_ERROR("Columns number of the first image must have same columns number of second image ");
  if (a.info().type != b.info().type) return TQ_ERROR("The two input images must have same pixel type ");
  // Rows of C are walked as PC over rows(B) elements: a smaller or narrower C is refused here,
  // before anything is written, instead of being written past its pixels.
  if (c.heightInPixel() != a.heightInPixel() || c.widthInPixel() != b.heightInPixel())
    return TQ_ERROR("Wrong output image size");
  if (c.info().type != tqacc::PixelTypeFor<PC>()) return TQ_ERROR("Wrong output image pixel type");
  if (auto exp = detail::Writable(c, ___ct); exp.isError()) return exp.error();

  const tqblas::CMatrix<T, PA> ma(a), mb(b);
  tqblas::CMatrix<T, PC> mc(c);
  const uint64_t n = ma.ncols();
  for (uint64_t i = 0; i < ma.nrows(); ++i) {
    const auto rowA = ma[i];
    auto rowC = mc[i];
    for (uint64_t j = 0; j < mb.nrows(); ++j) {
      const auto rowB = mb[j];
      T sum = T(0);
      for (uint64_t k = 0; k < n; ++k) {
        const T x = tqblas::PixelToElement<T>(rowA[k]);
        const T y = tqblas::PixelToElement<T>(rowB[k]);
        if (x != T(0) && y != T(0)) sum += x * y;
      }
      rowC[j] = tqblas::ElementToPixel<T, PC>(sum);
    }
  }
  return true;
}

}  // namespace

Result matrixProductRows(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) {
  TQ_TRACE_SCOPE("tq_en_blas::matrixProductRows");
  switch (a.info().type) {
    case tqacc::GRAY8:
      return matrixProductRowsOf<unsigned int, tqacc::SPixelGray8, tqacc::SPixelRGBA>(a, b, c);
    case tqacc::GRAY16:
      return matrixProductRowsOf<unsigned int, tqacc::SPixelGray16, tqacc::SPixelRGBA>(a, b, c);
    case tqacc::REAL32:
      return matrixProductRowsOf<double, tqacc::SPixelF32, tqacc::SPixelF64>(a, b, c);
    case tqacc::REAL64:
      return matrixProductRowsOf<double, tqacc::SPixelF64, tqacc::SPixelF64>(a, b, c);
    default:
      return detail::Unsupported(___ct);
  }
}

void fastlet_matrix_product_rows() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_matrix_product_rows");
  const FnProduct callable = [](const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) -> Result {
    return matrixProductRows(a, b, c);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS, callable, ___ct);
}

void remove_fastlet_matrix_product_rows() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_matrix_product_rows");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS, "fsr.fastletRemove(TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS)",
                        ___ct);
}

}  // namespace tq_en_blas
