#pragma once
// Definitions of the matrix members and operators. Instantiated in blas_dynamic_matrix.cpp
// (floating element types), blas_dynamic_matrix_gray16.cpp and blas_dynamic_matrix_rgba_gray8.cpp
// (integer element types by pixel), which share the trace module "blas_dynamic_matrix".
#include <cstdint>
#include <limits>
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_service_registry_image2d.h"
#include "blas_dynamic_matrix.h"
#include "blas_matrix_product.h"
#include "core_console.h"
#include "core_error.h"
#include "core_strings_to.h"
#include "core_trace.h"

namespace tqblas::detail {
tqcore::CCoreTraceModule& MatrixModule();
// The "%s E=%s\n" line with which construction reports a step that failed and goes on.
void PrintFailure(const char* expression, const tqcore::CError& error);
// A one-layer image in RAM. Sizes the image description cannot hold (0, or above 32 bits) are
// errors here, never the creator's bug reports.
tqcore::CExpected<tqacc::CImage2D> CreateMatrixImage(uint64_t nrows, uint64_t ncols, tqacc::PixelType type);
tqacc::CCSImage2DRegistry& ImageRegistry();
}  // namespace tqblas::detail

static ::tqcore::CCoreTraceModule& ___cm = ::tqblas::detail::MatrixModule();

namespace tqblas {

namespace detail {

// out(i, j) = op(a(i, j), b(i, j)) into a new image of a's size and type; NIL when anything
// fails (the callers are silent by contract).
template <typename T, typename P, typename Op>
tqacc::CImage2D Combine(const tqacc::CImage2D& a, const tqacc::CImage2D& b, Op op) {
  auto made = CreateMatrixImage(a.heightInPixel(), a.widthInPixel(), a.info().type);
  if (made.isError()) {
    (void)made.error();
    return tqacc::CImage2D();
  }
  tqacc::CImage2D out = made.get();
  tqacc::CImage2DPixelReader<P> readerA(a), readerB(b);
  tqacc::CImage2DPixelWriter<P> writer(out);
  for (uint64_t i = 0; i < a.heightInPixel(); ++i) {
    auto expA = readerA.scanlineAt(0, i);
    auto expB = readerB.scanlineAt(0, i);
    auto expOut = writer.scanlineAt(0, i);
    const bool failed = expA.isError() || expB.isError() || expOut.isError();
    (void)expA.error(), (void)expB.error(), (void)expOut.error();
    if (failed) return tqacc::CImage2D();
    const P* rowA = expA.get();
    const P* rowB = expB.get();
    P* rowOut = expOut.get();
    for (uint64_t j = 0; j < a.widthInPixel(); ++j)
      rowOut[j] = ElementToPixel<T, P>(op(PixelToElement<T>(rowA[j]), PixelToElement<T>(rowB[j])));
  }
  return out;
}

}  // namespace detail

template <typename T, typename P>
CMatrix<T, P>::CMatrix(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "CMatrix");
  if (image.isNIL()) return;
  if (image.info().type != tqacc::PixelTypeFor<P>()) {
    detail::PrintFailure("image.info().type != tqacc::PixelTypeFor<P>()",
                         TQ_ERROR("Pixel type does not match the element type"));
    return;
  }
  m_image = image;
}

template <typename T, typename P>
CMatrix<T, P>::CMatrix(CMatrix&& other) noexcept
    : m_image(std::move(other.m_image)), m_iRegistered(other.m_iRegistered) {
  other.m_image = tqacc::CImage2D();
  other.m_iRegistered = 0;
}

template <typename T, typename P>
CMatrix<T, P>& CMatrix<T, P>::operator=(CMatrix&& other) noexcept {
  if (this == &other) return *this;
  release();
  m_image = std::move(other.m_image);
  m_iRegistered = other.m_iRegistered;
  other.m_image = tqacc::CImage2D();
  other.m_iRegistered = 0;
  return *this;
}

template <typename T, typename P>
CMatrix<T, P>::~CMatrix() {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "~CMatrix");
  release();
}

template <typename T, typename P>
void CMatrix<T, P>::release() {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "release");
  const uint32_t id = m_image.id();
  const bool owned = 1 == m_iRegistered && tqacc::CImage2D::kINVALID_ID != id;
  m_iRegistered = 0;
  m_image = tqacc::CImage2D();
  if (!owned) return;
  auto exp = detail::ImageRegistry().itemRemove(id);
  TQ_BUG_IF(exp.isError(), exp.error().message());
}

template <typename T, typename P>
CMatrix<T, P> CMatrix<T, P>::Empty(uint64_t nrows, uint64_t ncols, const T& fill) {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "Empty");
  auto& imr = detail::ImageRegistry();
  CMatrix made;
  auto exp = detail::CreateMatrixImage(nrows, ncols, tqacc::PixelTypeFor<P>());
  if (exp.isError()) {
    detail::PrintFailure(
        "tqacc::CImage2DCreator::CreateInRAM({ ncols, nrows, tqacc::PixelTypeFor<P>() }, TQ_CORE_TRACE_INFO)",
        exp.error());
    return made;
  }
  tqacc::CImage2D img = exp.get();
  {
    tqacc::CImage2DPixelWriter<P> w(img);
    const P pixel = ElementToPixel<T, P>(fill);
    for (uint64_t y = 0; y < nrows; ++y) {
      auto row = w.scanlineAt(0, y);
      if (row.isError()) {
        detail::PrintFailure("w.scanlineAt(0,y)", row.error());
        continue;
      }
      P* p = row.get();
      for (uint64_t x = 0; x < ncols; ++x) p[x] = pixel;
    }
  }
  auto added = imr.itemAdd(img);
  if (added.isError()) {
    detail::PrintFailure("imr.itemAdd(img)", added.error());
    return made;
  }
  made.m_image = imr.item(added.get());
  made.m_iRegistered = 1;
  return made;
}

template <typename T, typename P>
CMatrix<T, P> CMatrix<T, P>::From(const CMatrix& src) {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "From");
  CMatrix made = Empty(src.nrows(), src.ncols(), T(0));
  if (made.isNIL()) return made;
  auto exp = tqacc::CImage2DUtility::PixelCopy(made.m_image, src.m_image);
  if (exp.isError()) detail::PrintFailure("tqacc::CImage2DUtility::PixelCopy(imgDst,imgSrc)", exp.error());
  return made;
}

template <typename T, typename P>
tqcore::CPointerRange<P> CMatrix<T, P>::operator[](uint64_t i) {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "operator []");
  if (m_image.isNIL()) return {};
  tqacc::CImage2DPixelWriter<P> w(m_image);
  auto exp = w.scanlineAt(0, i);
  if (exp.isError()) {
    (void)exp.error();
    return {};
  }
  return tqcore::CPointerRange<P>(exp.get(), ncols());
}

template <typename T, typename P>
tqcore::CPointerRange<const P> CMatrix<T, P>::operator[](uint64_t i) const {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "operator []");
  if (m_image.isNIL()) return {};
  tqacc::CImage2DPixelReader<P> r(m_image);
  auto exp = r.scanlineAt(0, i);
  if (exp.isError()) {
    (void)exp.error();
    return {};
  }
  return tqcore::CPointerRange<const P>(exp.get(), ncols());
}

template <typename T, typename P>
void CMatrix<T, P>::print(int precision) {
  TQ_TRACE_SCOPE_TEMPLATE("tqblas::CMatrix", "print");
  auto& console = tqcore::CConsole::GetInstance();
  const CMatrix& self = *this;
  const unsigned digits = precision < 0 ? 0u : static_cast<unsigned>(precision);
  for (uint64_t i = 0; i < nrows(); ++i) {
    const auto row = self[i];
    std::string line;
    for (uint64_t j = 0; j < row.size(); ++j) {
      line += tqcore::ToString<T>(PixelToElement<T>(row[j]), 1, digits);
      line += ' ';
    }
    line += '\n';
    console.err(line.c_str());
  }
}

template <typename T, typename P>
CMatrix<T, P> operator*(const CMatrix<T, P>& a, const CMatrix<T, P>& b) {
  TQ_TRACE_SCOPE("tqblas::operator *");
  auto handler = CAbstractMatrix::GetErrorHandler();
  if (a.ncols() != b.nrows()) {
    handler(TQ_ERROR("Wrong dimensions"));
    return CMatrix<T, P>();
  }
  // Empty operands never reach the creator (whose refusal of a 0 size is a bug report): the
  // product routine names the NIL input.
  tqacc::CImage2D out;
  if (!a.isNIL() && !b.isNIL()) {
    auto made = detail::CreateMatrixImage(a.nrows(), b.ncols(), a.pixelType());
    if (made.isError()) {
      handler(made.error());
      return CMatrix<T, P>();
    }
    out = made.get();
  }
  auto done = MatrixProduct<T, P>(a.image(), b.image(), out);
  if (done.isError()) {
    handler(done.error());
    return CMatrix<T, P>();
  }
  return CMatrix<T, P>(out);
}

template <typename T, typename P>
CMatrix<T, P> operator*(double x, const CMatrix<T, P>& m) {
  TQ_TRACE_SCOPE("tqblas::operator *");
  if (m.isNIL()) return CMatrix<T, P>();
  return CMatrix<T, P>(
      detail::Combine<T, P>(m.image(), m.image(), [x](T v, T) { return SaturatingCast<T>(double(v) * x); }));
}

template <typename T, typename P>
CMatrix<T, P> operator+(const CMatrix<T, P>& a, const CMatrix<T, P>& b) {
  TQ_TRACE_SCOPE("tqblas::operator +");
  if (a.isNIL() || b.isNIL() || a.nrows() != b.nrows() || a.ncols() != b.ncols()) return CMatrix<T, P>();
  using A = MatrixArith<T>;
  return CMatrix<T, P>(
      detail::Combine<T, P>(a.image(), b.image(), [](T u, T v) { return static_cast<T>(A(u) + A(v)); }));
}

}  // namespace tqblas

// The members and operators of one instance, compiled in this library.
#define TQBLAS_INSTANTIATE_MATRIX(T, P)                                                                         \
  template class tqblas::CMatrix<T, P>;                                                                         \
  template tqblas::CMatrix<T, P> tqblas::operator*(const tqblas::CMatrix<T, P>&, const tqblas::CMatrix<T, P>&); \
  template tqblas::CMatrix<T, P> tqblas::operator*(double, const tqblas::CMatrix<T, P>&);                       \
  template tqblas::CMatrix<T, P> tqblas::operator+(const tqblas::CMatrix<T, P>&, const tqblas::CMatrix<T, P>&);
