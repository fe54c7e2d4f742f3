// BLAS::MATRIX_PRODUCT: C = A·B over images, the arithmetic chosen by A's pixel type, each
// element summed term by term in increasing k.
#include <string>
#include <vector>

#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_matrix_product");

namespace tq_en_blas {

namespace {

// An element as the accumulator type: grey values zero-extended, floats exactly as doubles.
template <typename Acc, typename P>
Acc Widen(const P& p) {
  return static_cast<Acc>(tqblas::PixelStorage<P>::ref(p));
}
// The sum into C's pixel: 32-bit sums as the RGBA pixel's four bytes, doubles as they are.
template <typename PC, typename Acc>
PC Narrow(Acc sum) {
  PC pixel{};
  tqblas::PixelStorage<PC>::ref(pixel) = sum;
  return pixel;
}

template <typename PA, typename PC, typename Acc>
class MatrixProduct {
 public:
  Result operator()(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) const {
    TQ_TRACE_SCOPE("tq_en_blas::MatrixProduct::operator()");
    if (a.isNIL()) return TQ_ERROR("A is NIL");
    if (b.isNIL()) return TQ_ERROR("B is NIL");
    if (c.isNIL()) return TQ_ERROR("C is NIL");
    if (a.widthInPixel() != b.heightInPixel()) return TQ_ERROR("Invalid size");
    if (a.info().type != tqacc::PixelTypeFor<PA>()) return TQ_ERROR("Invalid type for A");
    if (b.info().type != tqacc::PixelTypeFor<PA>()) return TQ_ERROR("Invalid type for B");
    if (c.info().type != tqacc::PixelTypeFor<PC>()) return TQ_ERROR("Invalid type for C");
    if (auto exp = detail::Writable(c, ___ct); exp.isError()) return exp.error();

    tqacc::CImage2DPixelReader<PA> readerA(a), readerB(b);
    tqacc::CImage2DPixelWriter<PC> writerC(c);
    const uint64_t inner = a.widthInPixel();
    // Rows of A and B are asked for through the checked access once and then read along; an
    // element outside A or B (C taller than A, or wider than B) is asked for on its own, so it
    // fails exactly where the per-element access would.
    std::vector<const PA*> rowsB(inner);
    for (uint64_t k = 0; k < inner; ++k) {
      auto expB = readerB.scanlineAt(0, k);
      if (expB.isError()) return expB.error();
      rowsB[k] = expB.get();
    }
    for (uint64_t i = 0; i < c.heightInPixel(); ++i) {
      const PA* rowA = nullptr;
      for (uint64_t j = 0; j < c.widthInPixel(); ++j) {
        auto expC = writerC.scanlineAt(j, i);
        if (expC.isError()) return expC.error();
        Acc sum = Acc(0);
        if (i < a.heightInPixel() && j < b.widthInPixel()) {
          if (rowA == nullptr) {
            auto expA = readerA.scanlineAt(0, i);
            if (expA.isError()) return expA.error();
            rowA = expA.get();
          }
          for (uint64_t k = 0; k < inner; ++k) sum += Widen<Acc>(rowA[k]) * Widen<Acc>(rowsB[k][j]);
        } else {
          for (uint64_t k = 0; k < inner; ++k) {
            auto expA = readerA.scanlineAt(k, i);
            if (expA.isError()) return expA.error();
            auto expB = readerB.scanlineAt(j, k);
            if (expB.isError()) return expB.error();
            sum += Widen<Acc>(*expA.get()) * Widen<Acc>(*expB.get());
          }
        }
        *expC.get() = Narrow<PC>(sum);
      }
    }
    return true;
  }
};

}  // namespace

Result matrixProduct(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) {
  TQ_TRACE_SCOPE("tq_en_blas::matrixProduct");
  switch (a.info().type) {
    case tqacc::GRAY8:
      return MatrixProduct<tqacc::SPixelGray8, tqacc::SPixelRGBA, unsigned int>()(a, b, c);
    case tqacc::GRAY16:
      return MatrixProduct<tqacc::SPixelGray16, tqacc::SPixelRGBA, unsigned int>()(a, b, c);
    case tqacc::REAL32:
      return MatrixProduct<tqacc::SPixelF32, tqacc::SPixelF64, double>()(a, b, c);
    case tqacc::REAL64:
      return MatrixProduct<tqacc::SPixelF64, tqacc::SPixelF64, double>()(a, b, c);
    default:
      return detail::Unsupported(___ct);
  }
}

void fastlet_matrix_product() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_matrix_product");
  const FnProduct callable = [](const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c) -> Result {
    return matrixProduct(a, b, c);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_MATRIX_PRODUCT, callable, ___ct);
}

void remove_fastlet_matrix_product() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_matrix_product");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_MATRIX_PRODUCT, "fsr.fastletRemove(TQ_FASTLET_BLAS_MATRIX_PRODUCT)", ___ct);
}

}  // namespace tq_en_blas
