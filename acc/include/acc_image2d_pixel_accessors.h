#pragma once
// Typed pixel access: tqacc::PixelTypeFor<T>() maps a pixel record to its type code, and
// tqacc::CImage2DPixelReader<T> / CImage2DPixelWriter<T> hand out row addresses as pointers to
// T. The accessors do not compare T with the image's pixel type: callers dispatch on the
// image's type first, or compare PixelTypeFor<T>() with it. Every record of the table below
// is instantiated once in the library.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

namespace detail {
using SPixelCH4F32 = SPixelNLayers<float, 4>;
}

// (record, type code) of every pixel record; the layered types are read through GRAY8, GRAY16
// and REAL32 accessors over single-layer images.
#define TQACC_PIXEL_RECORDS(X)                                                                                \
  X(SPixelRGB16, RGB16) X(SPixelGray8, GRAY8) X(SPixelGray16, GRAY16) X(SPixelRGB24, RGB24)                  \
  X(SPixelBGR24, BGR24) X(SPixelRGBA, RGBA) X(SPixelABGR, ABGR) X(SPixelF32, REAL32)                          \
  X(SPixelComplexF32, CPXF32) X(SPixelComplexI16, CPXI16) X(SPixelComplexU16, CPXU16)                         \
  X(SPixelComplexI32, CPXI32) X(SPixelComplexU32, CPXU32) X(SPixelComplexF64, CPXF64) X(SPixelF64, REAL64) \
  X(SPixelRGBF32, RGBF32) X(detail::SPixelCH4F32, CH4F32) X(SPixelHSI, HSI)

template <typename T>
constexpr PixelType PixelTypeFor() = delete;
#define TQACC_PIXEL_TYPE_FOR(T, code) \
  template <>                         \
  constexpr PixelType PixelTypeFor<T>() { return code; }
TQACC_PIXEL_RECORDS(TQACC_PIXEL_TYPE_FOR)
#undef TQACC_PIXEL_TYPE_FOR

constexpr uint64_t kSCANLINE_ARRAY_SIZE = 16384;

namespace detail {
// The pieces shared by the reader and the writer: Access is CImage2DReader or CImage2DWriter,
// Ptr the handed-out pointer type.
template <typename Ptr, typename Access, typename Image>
tqcore::CExpected<Ptr> TypedScanline(Image* pImage, uint64_t x, uint64_t y, const tqcore::CCoreTrace& ___ct,
                                     const char* unbound) {
  if (nullptr == pImage) return TQ_ERROR(unbound);
  Access access(*pImage);
  auto exp = access.scanlineAt(x, y);
  if (exp.isError()) return exp.error();
  return reinterpret_cast<Ptr>(exp.get());
}

template <typename Ptr, typename Access, typename Image>
tqcore::CExpected<uint64_t> TypedScanlineArray(Image* pImage, uint64_t x, uint64_t y0, uint64_t y1,
                                               tqcore::CArray<Ptr, kSCANLINE_ARRAY_SIZE>& rows,
                                               const tqcore::CCoreTrace& ___ct, const char* unbound) {
  if (nullptr == pImage) return TQ_ERROR(unbound);
  const uint64_t lo = (y0 < y1) ? y0 : y1;
  const uint64_t hi = (y0 < y1) ? y1 : y0;
  const uint64_t n = (hi - lo < kSCANLINE_ARRAY_SIZE) ? hi - lo : kSCANLINE_ARRAY_SIZE;
  Access access(*pImage);
  for (uint64_t i = 0; i < n; ++i) {
    auto exp = access.scanlineAt(x, lo + i);
    if (exp.isError()) return exp.error();
    rows.at(i) = reinterpret_cast<Ptr>(exp.get());
  }
  return n;
}
}  // namespace detail

template <typename T>
class CImage2DPixelReader {
 public:
  explicit CImage2DPixelReader(const CImage2D& image)
      : m_pImage(&image), m_szWidthInPixel(image.info().szWidthInPixel), m_szHeightInPixel(image.info().szHeightInPixel) {}
  CImage2DPixelReader(const CImage2DPixelReader&) = default;
  CImage2DPixelReader& operator=(const CImage2DPixelReader&) = default;
  ~CImage2DPixelReader() { m_pImage = nullptr; }

  tqcore::CExpected<const T*> scanlineAt(uint64_t x, uint64_t y);
  tqcore::CExpected<uint64_t> scanlineArrayAt(uint64_t x, uint64_t y0, uint64_t y1,
                                              tqcore::CArray<const T*, kSCANLINE_ARRAY_SIZE>& rows);

 private:
  const CImage2D* m_pImage;
  uint64_t m_szWidthInPixel;
  uint64_t m_szHeightInPixel;
};

template <typename T>
class CImage2DPixelWriter {
 public:
  // Binding a read-only image is a bug report; a returning handler leaves the writer unbound.
  explicit CImage2DPixelWriter(CImage2D& image);
  CImage2DPixelWriter(const CImage2DPixelWriter&) = default;
  CImage2DPixelWriter& operator=(const CImage2DPixelWriter&) = default;
  ~CImage2DPixelWriter() { m_pImage = nullptr; }

  PixelType pixelType() const { return (nullptr == m_pImage) ? UNDEF : m_pImage->info().type; }
  uint64_t widthInPixel() {
    if (nullptr != m_pImage && 0 == m_szWidthInPixel) m_szWidthInPixel = m_pImage->info().szWidthInPixel;
    return m_szWidthInPixel;
  }
  uint64_t heightInPixel() {
    if (nullptr != m_pImage && 0 == m_szHeightInPixel) m_szHeightInPixel = m_pImage->info().szHeightInPixel;
    return m_szHeightInPixel;
  }
  tqcore::CExpected<T*> scanlineAt(uint64_t x, uint64_t y);
  tqcore::CExpected<uint64_t> scanlineArrayAt(uint64_t x, uint64_t y0, uint64_t y1,
                                              tqcore::CArray<T*, kSCANLINE_ARRAY_SIZE>& rows);

 private:
  CImage2D* m_pImage;
  uint64_t m_szWidthInPixel;
  uint64_t m_szHeightInPixel;
};

template <typename T>
tqcore::CExpected<const T*> CImage2DPixelReader<T>::scanlineAt(uint64_t x, uint64_t y) {
  TQ_TRACE_MODULE("acc_image2d_pixel_reader_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DPixelReader", "scanlineAt");
  return detail::TypedScanline<const T*, CImage2DReader>(m_pImage, x, y, ___ct, "Unbound pixel reader");
}

template <typename T>
tqcore::CExpected<uint64_t> CImage2DPixelReader<T>::scanlineArrayAt(
    uint64_t x, uint64_t y0, uint64_t y1, tqcore::CArray<const T*, kSCANLINE_ARRAY_SIZE>& rows) {
  TQ_TRACE_MODULE("acc_image2d_pixel_reader_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DPixelReader", "scanlineArrayAt");
  return detail::TypedScanlineArray<const T*, CImage2DReader>(m_pImage, x, y0, y1, rows, ___ct,
                                                                "Unbound pixel reader");
}

template <typename T>
CImage2DPixelWriter<T>::CImage2DPixelWriter(CImage2D& image)
    : m_pImage(nullptr), m_szWidthInPixel(0), m_szHeightInPixel(0) {
  TQ_TRACE_MODULE("acc_image2d_pixel_writer");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DPixelWriter", "CImage2DPixelWriter");
  if (image.isReadOnly()) {
    TQ_BUG("image.isReadOnly()", "Cannot write to read-only image");
    return;
  }
  m_pImage = &image;
  m_szWidthInPixel = image.info().szWidthInPixel;
  m_szHeightInPixel = image.info().szHeightInPixel;
}

template <typename T>
tqcore::CExpected<T*> CImage2DPixelWriter<T>::scanlineAt(uint64_t x, uint64_t y) {
  TQ_TRACE_MODULE("acc_image2d_pixel_writer");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DPixelWriter", "scanlineAt");
  return detail::TypedScanline<T*, CImage2DWriter>(m_pImage, x, y, ___ct, "Unbound pixel writer");
}

template <typename T>
tqcore::CExpected<uint64_t> CImage2DPixelWriter<T>::scanlineArrayAt(uint64_t x, uint64_t y0, uint64_t y1,
                                                                    tqcore::CArray<T*, kSCANLINE_ARRAY_SIZE>& rows) {
  TQ_TRACE_MODULE("acc_image2d_pixel_writer");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DPixelWriter", "scanlineArrayAt");
  return detail::TypedScanlineArray<T*, CImage2DWriter>(m_pImage, x, y0, y1, rows, ___ct, "Unbound pixel writer");
}

// Compiled once in the library (acc_image2d_reader.cpp, acc_image2d_pixel_writer.cpp).
#define TQACC_EXTERN_PIXEL_ACCESSORS(T, code)              \
  extern template class TQACC_API CImage2DPixelReader<T>; \
  extern template class TQACC_API CImage2DPixelWriter<T>;
TQACC_PIXEL_RECORDS(TQACC_EXTERN_PIXEL_ACCESSORS)
#undef TQACC_EXTERN_PIXEL_ACCESSORS

}  // namespace tqacc
