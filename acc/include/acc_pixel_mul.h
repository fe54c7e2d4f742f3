#pragma once
// tqacc::PixelMul: component-wise product a * b (for complex records real by real and imaginary by imaginary, not the complex product) of two pixels of one record, each component limited to
// its kind's range instead of wrapping around.
#include "acc_pixel_components.h"

namespace tqacc {

template <typename P>
inline P PixelMul(const P& a, const P& b) {
  using C = detail::Components<P>;
  return detail::MapComponents(a, b, [](auto x, auto y, auto m) { return detail::SatMul<C::kKind>(x, y, m); });
}

#define TQACC_PIXEL_MUL_INSTANCE(kw, P) kw template TQACC_API P PixelMul<P>(const P&, const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_MUL_INSTANCE, extern)

}  // namespace tqacc
