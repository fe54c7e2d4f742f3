#pragma once
// tqacc::CImage2DRGB2HSI<T>: converts an image of the colour record T (RGB24, BGR24, RGBA,
// ABGR) into an HSI image, pixel by pixel through PixelToHSI. A NIL output is created with the
// input's size; an existing output must be HSI and at least as large as the input.
#include "acc_image2d.h"
#include "acc_image2d_painter.h"
#include "acc_image2d_painter_easy.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

namespace detail {
// Creates a NIL output (type, the input's size) or checks an existing one; then walks the rows
// writing rule(input pixel). Shared by both colour-space directions.
template <typename In, typename Out, typename F>
tqcore::CExpected<bool> ColourSpaceRows(const CImage2D& in, CImage2D& out, F rule, const tqcore::CCoreTrace& ___ct) {
  const CImage2D::Info& ii = in.info();
  if (out.isNIL()) {
    CImage2D::Info info;
    info.szWidthInPixel = ii.szWidthInPixel;
    info.szHeightInPixel = ii.szHeightInPixel;
    info.type = PixelTypeFor<Out>();
    tqcore::CExpected<CImage2D> made = CImage2D::Create(info, CImage2DOptions());
    if (made.isError()) return made.error();
    out = made.get();
  } else {
    // Pixels of Out are written for the input's full size: nothing else may receive them.
    if (out.info().type != PixelTypeFor<Out>()) return TQ_ERROR("Output pixel type mismatch");
    if (out.info().szWidthInPixel < ii.szWidthInPixel || out.info().szHeightInPixel < ii.szHeightInPixel)
      return TQ_ERROR("Output image smaller than the input");
  }
  return MapRows<In, Out>(in, out, ii.szWidthInPixel, ii.szHeightInPixel, rule, ___ct);
}
}  // namespace detail

template <typename T>
class CImage2DRGB2HSI {
 public:
  tqcore::CExpected<bool> operator()(const CImage2D& in, CImage2D& out) const {
    TQ_TRACE_MODULE("acc_hsi_rgb2");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DRGB2HSI", "operator ()");
    if (in.isNIL()) return TQ_ERROR("NIL input");
    constexpr PixelType kType = PixelTypeFor<T>();
    if (kType != RGB24 && kType != BGR24 && kType != RGBA && kType != ABGR) return TQ_ERROR("Only RGB types allowed");
    if (in.info().type != kType) return TQ_ERROR("Input type mismatch");
    return detail::ColourSpaceRows<T, SPixelHSI>(in, out, [](const T& p) { return PixelToHSI(p); }, ___ct);
  }
};

}  // namespace tqacc
