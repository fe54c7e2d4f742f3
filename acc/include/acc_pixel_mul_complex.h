#pragma once
// tqacc::PixelComplexMul: the complex product of two complex pixels; for every other record
// the same as PixelMul.
#include "acc_pixel_mul.h"

namespace tqacc {

// real = m(ar, br) - m(ai, bi), imag = m(ai, br) + m(bi, ar), m the saturating product. The
// integer kinds also limit the final difference and sum to their range instead of wrapping
// (CPXI16 (20000+20000i)(1+i) = 0+32767i, CPXU16 (2+3i)(4+5i) = 0+22i); the floating kinds
// add plainly, so a result beyond the finite range becomes an infinity.
template <typename P>
inline P PixelComplexMul(const P& a, const P& b) {
  if constexpr (detail::kIsComplex<P>) {
    using C = detail::Components<P>;
    constexpr auto K = C::kKind;
    const auto M = C::Max(0);
    const auto ar = C::Get(a, 0), ai = C::Get(a, 1), br = C::Get(b, 0), bi = C::Get(b, 1);
    const auto rr = detail::SatMul<K>(ar, br, M), ii = detail::SatMul<K>(ai, bi, M);
    const auto ir = detail::SatMul<K>(ai, br, M), ri = detail::SatMul<K>(bi, ar, M);
    P r = a;
    if constexpr (K == detail::EKind::kFLOAT) {
      C::Set(r, 0, rr - ii);
      C::Set(r, 1, ir + ri);
    } else {
      C::Set(r, 0, detail::SatDiff<K>(rr, ii, M));
      C::Set(r, 1, detail::SatSum<K>(ir, ri, M));
    }
    return r;
  } else {
    return PixelMul(a, b);
  }
}

#define TQACC_PIXEL_MUL_COMPLEX_INSTANCE(kw, P) kw template TQACC_API P PixelComplexMul<P>(const P&, const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_MUL_COMPLEX_INSTANCE, extern)

}  // namespace tqacc
