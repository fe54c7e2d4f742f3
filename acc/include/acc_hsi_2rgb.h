#pragma once
// tqacc::CImage2DHSI2RGB<T>: converts an HSI image into an image of the colour record T
// (RGB24), pixel by pixel through PixelFromHSI with an intensity offset. A NIL output is
// created with the input's size; an existing output must be of T's type and at least as large.
#include "acc_hsi_rgb2.h"

namespace tqacc {

template <typename T>
class CImage2DHSI2RGB {
 public:
  tqcore::CExpected<bool> operator()(const CImage2D& in, CImage2D& out, double intensityOffset) const {
    TQ_TRACE_MODULE("acc_hsi_2rgb");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DHSI2RGB", "operator ()");
    if (in.isNIL()) return TQ_ERROR("NIL input");
    static_assert(std::is_same_v<T, SPixelRGB24>, "RGB24 output only");
    if (in.info().type != HSI) return TQ_ERROR("HSI input only !");
    return detail::ColourSpaceRows<SPixelHSI, T>(
        in, out, [intensityOffset](const SPixelHSI& p) { return PixelFromHSI(p, intensityOffset); }, ___ct);
  }
};

}  // namespace tqacc
