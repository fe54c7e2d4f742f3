#pragma once
// Private parts of the band-stack module shared by its sources: the implementation record, the
// trace scope of the module's secondary sources, the dispatch over the 16 plain pixel records
// and the check that every layer is laid out like layer 0.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image3d.h"
#include "acc_impl_check.h"
#include "acc_pixel_types.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_format.h"
#include "core_trace.h"

namespace tqacc {

struct CImage3D::Impl : CImage3D::SLayerList {
  std::unordered_map<uint32_t, CImage2D> m_ImagesByID;
  uint32_t m_ID = kINVALID_ID;
};

// The sources of the band-stack module other than acc_image3d.cpp report under its trace
// module, looked up on first use (the record itself is built by acc_image3d.cpp at load).
#define TQACC_IMAGE3D_SCOPE(fn)                                                   \
  static ::tqcore::CCoreTraceModule& ___cm = ::tqcore::Module("acc_image3d"); \
  TQ_TRACE_SCOPE(fn)

// The 16 plain pixel records, the ones the per-pixel kernels serve.
#define TQACC_PLAIN_PIXELS(X)                                                                                 \
  X(SPixelRGB16, RGB16) X(SPixelGray8, GRAY8) X(SPixelGray16, GRAY16) X(SPixelRGB24, RGB24)                  \
  X(SPixelBGR24, BGR24) X(SPixelRGBA, RGBA) X(SPixelABGR, ABGR) X(SPixelF32, REAL32)                          \
  X(SPixelComplexF32, CPXF32) X(SPixelComplexI16, CPXI16) X(SPixelComplexU16, CPXU16)                         \
  X(SPixelComplexI32, CPXI32) X(SPixelComplexU32, CPXU32) X(SPixelComplexF64, CPXF64) X(SPixelF64, REAL64) \
  X(SPixelRGBF32, RGBF32)

namespace image3d {

template <typename T>
struct TypeTag {
  using type = T;
};

// Calls f(TypeTag<T>{}) for the plain record of type; false for any other type.
template <typename F>
bool VisitPlainPixel(PixelType type, F&& f) {
  switch (type) {
#define TQACC_VISIT_CASE(T, code) \
  case code:                      \
    f(TypeTag<T>{});              \
    return true;
    TQACC_PLAIN_PIXELS(TQACC_VISIT_CASE)
#undef TQACC_VISIT_CASE
    default:
      return false;
  }
}

// "Layer %zu differs from layer 0" for the first layer whose width, height or pixel type is not
// layer 0's (a NIL layer included); true otherwise.
inline tqcore::CExpected<bool> LayersAlike(const CImage3D& stack, const tqcore::CCoreTrace& ___ct) {
  const CImage2D::Info& i0 = stack.info();
  for (uint64_t z = 0; z < stack.count(); ++z) {
    const CImage2D& layer = stack.imageAtLayer(z);
    const CImage2D::Info& iz = layer.info();
    if (layer.isNIL() || iz.szWidthInPixel != i0.szWidthInPixel || iz.szHeightInPixel != i0.szHeightInPixel ||
        iz.type != i0.type) {
      char text[128];
      return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Layer %zu differs from layer 0", static_cast<size_t>(z)));
    }
  }
  return true;
}

}  // namespace image3d
}  // namespace tqacc
