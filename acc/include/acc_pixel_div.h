#pragma once
// tqacc::PixelDiv: component-wise quotient a / b (integer quotients truncate; a zero integer divisor gives the bound of the dividend's sign, or 0) of two pixels of one record, each component limited to
// its kind's range instead of wrapping around.
#include "acc_pixel_components.h"

namespace tqacc {

template <typename P>
inline P PixelDiv(const P& a, const P& b) {
  using C = detail::Components<P>;
  return detail::MapComponents(a, b, [](auto x, auto y, auto m) { return detail::SatDiv<C::kKind>(x, y, m); });
}

#define TQACC_PIXEL_DIV_INSTANCE(kw, P) kw template TQACC_API P PixelDiv<P>(const P&, const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_DIV_INSTANCE, extern)

}  // namespace tqacc
