#pragma once
// tqacc::PixelPow: the power (squared magnitude) of a pixel in single precision.
#include "acc_pixel_components.h"

namespace tqacc {

// Colour records: the squares of the weighted scaled channels, green and red first; complex
// and scalar records: the sum of squares (integers exactly, then rounded to float).
template <typename P>
inline float PixelPow(const P& p) {
  using C = detail::Components<P>;
  if constexpr (detail::kIsColour<P>) {
    const detail::SScaledRGB s = detail::ScaledRGB(p);
    return (std::pow(s.g * detail::kWeightG, 2.0f) + std::pow(s.r * detail::kWeightR, 2.0f)) +
           std::pow(s.b * detail::kWeightB, 2.0f);
  } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
    return p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1];
  } else if constexpr (std::is_same_v<P, SPixelComplexF64>) {
    return static_cast<float>(p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1]);
  } else if constexpr (detail::kIsComplex<P>) {
    return static_cast<float>(detail::IntegerSquares(p));
  } else if constexpr (C::kKind == detail::EKind::kFLOAT) {
    return static_cast<float>(C::Get(p, 0) * C::Get(p, 0));
  } else {
    const int64_t v = C::Get(p, 0);
    return static_cast<float>(static_cast<double>(v * v));
  }
}

#define TQACC_PIXEL_POW_INSTANCE(kw, P) kw template TQACC_API float PixelPow<P>(const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_POW_INSTANCE, extern)

}  // namespace tqacc
