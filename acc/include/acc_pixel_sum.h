#pragma once
// tqacc::PixelSum: component-wise sum a + b of two pixels of one record, each component limited to
// its kind's range instead of wrapping around.
#include "acc_pixel_components.h"

namespace tqacc {

template <typename P>
inline P PixelSum(const P& a, const P& b) {
  using C = detail::Components<P>;
  return detail::MapComponents(a, b, [](auto x, auto y, auto m) { return detail::SatSum<C::kKind>(x, y, m); });
}

#define TQACC_PIXEL_SUM_INSTANCE(kw, P) kw template TQACC_API P PixelSum<P>(const P&, const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_SUM_INSTANCE, extern)

}  // namespace tqacc
