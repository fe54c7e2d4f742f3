#pragma once
// Mean power per column and per row of an image region: the dispatchers over the image's pixel
// type, one instance per result type (float, double, uint32_t, uint64_t).
#include <cstdint>

#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_expected.h"

namespace tq_en_image2d {

template <typename R>
tqcore::CExpected<bool> sumColPow(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                  tqcore::CBuffer& output);
template <typename R>
tqcore::CExpected<bool> sumRowPow(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                  tqcore::CBuffer& output);

#define TQ_EN_IMAGE2D_POWER_TYPES(X, kw) X(kw, float) X(kw, double) X(kw, uint32_t) X(kw, uint64_t)
#define TQ_EN_IMAGE2D_POWER_INSTANCE(kw, R)                                                                      \
  kw template tqcore::CExpected<bool> sumColPow<R>(const tqacc::CImage2D&, const uint64_t&, const uint64_t&,     \
                                                   const uint64_t&, const uint64_t&, const bool&, tqcore::CBuffer&); \
  kw template tqcore::CExpected<bool> sumRowPow<R>(const tqacc::CImage2D&, const uint64_t&, const uint64_t&,     \
                                                   const uint64_t&, const uint64_t&, const bool&, tqcore::CBuffer&);
TQ_EN_IMAGE2D_POWER_TYPES(TQ_EN_IMAGE2D_POWER_INSTANCE, extern)

// The operation of one name: the dispatcher of its result type, its error passed on as it is.
template <typename R, decltype(&sumColPow<R>) kDispatch>
tqcore::CExpected<bool> PowerMeanOp(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                    const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                    tqcore::CBuffer& output) {
  return kDispatch(image, xStart, xEnd, yStart, yEnd, skipNonFinite, output);
}

}  // namespace tq_en_image2d
