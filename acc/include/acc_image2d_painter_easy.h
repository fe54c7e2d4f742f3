#pragma once
// tqacc::Image2DCopy<T>: copies the common top-left area of two images of the pixel record T,
// row by row as raw bytes (NaN payloads and alpha bytes arrive unchanged). The caller makes
// sure both images hold T pixels.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_expected.h"
#include "core_memory.h"
#include "core_trace.h"

namespace tqacc {

// The smaller width and the smaller height of two images.
struct SCommonArea {
  uint32_t w;
  uint32_t h;
};
inline SCommonArea CommonArea(const CImage2D& a, const CImage2D& b) {
  const CImage2D::Info& ia = a.info();
  const CImage2D::Info& ib = b.info();
  return {ia.szWidthInPixel < ib.szWidthInPixel ? ia.szWidthInPixel : ib.szWidthInPixel,
          ia.szHeightInPixel < ib.szHeightInPixel ? ia.szHeightInPixel : ib.szHeightInPixel};
}

template <typename T>
tqcore::CExpected<bool> Image2DCopy(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy");
  TQ_TRACE_SCOPE("tqacc::Image2DCopy");
  CImage2DPixelWriter<T> writer(dst);
  CImage2DPixelReader<T> reader(src);
  const SCommonArea area = CommonArea(dst, src);
  const uint64_t rowBytes = uint64_t(area.w) * sizeof(T);
  for (uint32_t y = 0; y < area.h; ++y) {
    auto out = writer.scanlineAt(0, y);
    if (out.isError()) return out.error();
    auto in = reader.scanlineAt(0, y);
    if (in.isError()) return in.error();
    if (nullptr == out.get() || nullptr == in.get()) return TQ_ERROR("Scan-line is NULL");
    tqcore::CMemory::Move(out.get(), rowBytes, in.get(), rowBytes);
  }
  return true;
}

// Every record but CH4F32 (acc_image2d_painter_easy.cpp).
#define TQACC_COPY_RECORDS(X)                                                                              \
  X(SPixelRGB16) X(SPixelGray8) X(SPixelGray16) X(SPixelRGB24) X(SPixelBGR24) X(SPixelRGBA) X(SPixelABGR) \
  X(SPixelF32) X(SPixelComplexF32) X(SPixelComplexI16) X(SPixelComplexU16) X(SPixelComplexI32)            \
  X(SPixelComplexU32) X(SPixelComplexF64) X(SPixelF64) X(SPixelRGBF32) X(SPixelHSI)

#define TQACC_EXTERN_COPY(T) extern template TQACC_API tqcore::CExpected<bool> Image2DCopy<T>(CImage2D&, const CImage2D&);
TQACC_COPY_RECORDS(TQACC_EXTERN_COPY)
#undef TQACC_EXTERN_COPY

}  // namespace tqacc
