#pragma once
// tqacc::PixelPow64: the power of a pixel in double precision where the record allows it.
#include "acc_pixelPow.h"

namespace tqacc {

template <typename P>
inline double PixelPow64(const P& p) {
  using C = detail::Components<P>;
  if constexpr (detail::kIsColour<P>) {
    uint32_t r, g, b;
    float dr, dg, db;
    detail::RawRGB(p, r, g, b, dr, dg, db);
    const double wr = static_cast<double>(r) / static_cast<double>(dr) * static_cast<double>(detail::kWeightR);
    const double wg = static_cast<double>(g) / static_cast<double>(dg) * static_cast<double>(detail::kWeightG);
    const double wb = static_cast<double>(b) / static_cast<double>(db) * static_cast<double>(detail::kWeightB);
    return (wg * wg + wr * wr) + wb * wb;
  } else if constexpr (std::is_same_v<P, SPixelComplexF32> || std::is_same_v<P, SPixelF32>) {
    return static_cast<double>(PixelPow(p));
  } else if constexpr (std::is_same_v<P, SPixelComplexF64>) {
    return p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1];
  } else if constexpr (detail::kIsComplex<P>) {
    return static_cast<double>(detail::IntegerSquares(p));
  } else if constexpr (C::kKind == detail::EKind::kFLOAT) {
    return C::Get(p, 0) * C::Get(p, 0);
  } else {
    const int64_t v = C::Get(p, 0);
    return static_cast<double>(v * v);
  }
}

#define TQACC_PIXEL_POW64_INSTANCE(kw, P) kw template TQACC_API double PixelPow64<P>(const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_POW64_INSTANCE, extern)

}  // namespace tqacc
