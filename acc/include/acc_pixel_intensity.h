#pragma once
// tqacc::PixelIntensity: one scalar per pixel whatever its type (the luminance of colour
// pixels on a 0 to 1 scale, the magnitude of complex pixels, the value of the others).
#include "acc_pixel_components.h"

namespace tqacc {

template <typename P>
inline float PixelIntensity(const P& p) {
  using C = detail::Components<P>;
  if constexpr (detail::kIsColour<P>) {
    return detail::LuminanceOf(p);
  } else if constexpr (std::is_same_v<P, SPixelRGBF32>) {
    // Float channels have no fixed range: the luminance formula on the raw channels.
    return detail::Luminance(p.vPx.m_v[0], p.vPx.m_v[1], p.vPx.m_v[2]);
  } else if constexpr (std::is_same_v<P, SPixelComplexF32> || std::is_same_v<P, SPixelComplexF64>) {
    const double re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return static_cast<float>(std::sqrt(re * re + im * im));
  } else if constexpr (detail::kIsComplex<P>) {
    return static_cast<float>(std::sqrt(static_cast<double>(detail::IntegerSquares(p))));
  } else {
    return static_cast<float>(C::Get(p, 0));
  }
}

#define TQACC_PIXEL_INTENSITY_INSTANCE(kw, P) kw template TQACC_API float PixelIntensity<P>(const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_INTENSITY_INSTANCE, extern)
extern template TQACC_API float PixelIntensity<SPixelRGBF32>(const SPixelRGBF32&);

}  // namespace tqacc
