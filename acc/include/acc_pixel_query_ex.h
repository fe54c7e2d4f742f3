#pragma once
// tqacc::PixelQueryEx: the pixel query into a caller's record.
#include "acc_pixel_query.h"

namespace tqacc {

// Fills *out as PixelQuery does, except that f8Imag is written only for complex records;
// returns out.
template <typename P>
inline const SPixelQueryOut* PixelQueryEx(const P& p, SPixelQueryOut* out) {
  const double imag = detail::QueryInto(p, *out);
  if constexpr (detail::kIsComplex<P>) out->f8Imag = imag;
  return out;
}

#define TQACC_PIXEL_QUERY_EX_INSTANCE(kw, P) \
  kw template TQACC_API const SPixelQueryOut* PixelQueryEx<P>(const P&, SPixelQueryOut*);
TQACC_ARITH_RECORDS(TQACC_PIXEL_QUERY_EX_INSTANCE, extern)

}  // namespace tqacc
