#pragma once
// tqacc::PixelLogToPow: a value given in decibels as linear power, 10^(x / 10).
#include "acc_pixel_components.h"

namespace tqacc {

// x: the luminance of colour pixels, the magnitude of complex ones (single precision for
// CPXF32), the value of the others; the power is formed in double and rounded to float.
template <typename P>
inline float PixelLogToPow(const P& p) {
  using C = detail::Components<P>;
  double x;
  if constexpr (detail::kIsColour<P>) {
    x = detail::LuminanceOf(p);
  } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
    x = std::sqrt(p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1]);
  } else if constexpr (std::is_same_v<P, SPixelComplexF64>) {
    x = std::sqrt(p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1]);
  } else if constexpr (detail::kIsComplex<P>) {
    x = std::sqrt(static_cast<double>(detail::IntegerSquares(p)));
  } else {
    x = static_cast<double>(C::Get(p, 0));
  }
  return static_cast<float>(std::pow(10.0, x / 10.0));
}

// Used by the library's own painters only: its instances are not exported, so callers outside
// the library instantiate the template themselves (no extern declaration here).
#define TQACC_PIXEL_LOG_TO_POW_INSTANCE(kw, P) kw template float PixelLogToPow<P>(const P&);

}  // namespace tqacc
