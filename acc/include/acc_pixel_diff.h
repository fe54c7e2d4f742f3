#pragma once
// tqacc::PixelDiff: component-wise difference a - b of two pixels of one record, each component limited to
// its kind's range instead of wrapping around.
#include "acc_pixel_components.h"

namespace tqacc {

template <typename P>
inline P PixelDiff(const P& a, const P& b) {
  using C = detail::Components<P>;
  return detail::MapComponents(a, b, [](auto x, auto y, auto m) { return detail::SatDiff<C::kKind>(x, y, m); });
}

#define TQACC_PIXEL_DIFF_INSTANCE(kw, P) kw template TQACC_API P PixelDiff<P>(const P&, const P&);
TQACC_ARITH_RECORDS(TQACC_PIXEL_DIFF_INSTANCE, extern)
extern template TQACC_API SPixelRGBF32 PixelDiff<SPixelRGBF32>(const SPixelRGBF32&, const SPixelRGBF32&);

}  // namespace tqacc
