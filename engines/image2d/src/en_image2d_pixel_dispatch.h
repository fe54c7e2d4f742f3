#pragma once
// The one table from pixel type to pixel record of the plug-in's reductions: fn.template
// operator()<P>() for the record P of the type, "Unsupported pixel type." in the caller's scope
// for a type outside the list.
#include "acc_image2d_pixel_accessors.h"
#include "core_trace.h"
#include "improc_reduction.h"

namespace tq_en_image2d {

template <typename Result, typename Fn, typename P0, typename... Ps>
Result WithPixelIn(const tqcore::CCoreTrace& ___ct, tqacc::PixelType type, Fn& fn,
                   tqimproc::reduction::TPixels<P0, Ps...>) {
  if (tqacc::PixelTypeFor<P0>() == type) return fn.template operator()<P0>();
  if constexpr (sizeof...(Ps) > 0) return WithPixelIn<Result>(___ct, type, fn, tqimproc::reduction::TPixels<Ps...>{});
  else return TQ_ERROR("Unsupported pixel type.");
}

template <typename Result, typename Fn>
Result WithScalarPixel(const tqcore::CCoreTrace& ___ct, tqacc::PixelType type, Fn&& fn) {
  return WithPixelIn<Result>(___ct, type, fn, tqimproc::reduction::TScalarPixels{});
}

// maxImage<T> / minImage<T>: the image's record picks the kernel's instance; each dispatcher
// instance keeps its own trace module, made on its first call.
#define TQ_EN_IMAGE2D_EXTREME_DISPATCHER(name, kernel)                                                          \
  template <typename T>                                                                                         \
  tqcore::CExpected<bool> name(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,            \
                               const uint64_t& yStart, const uint64_t& yEnd, T& value,                          \
                               tqcore::CBuffer& coordinates) {                                                  \
    TQ_TRACE_MODULE("en_image2d_image_statistics");                                                             \
    TQ_TRACE_SCOPE("tq_en_image2d::" #name);                                                                    \
    return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type, [&]<typename P>() {               \
      return tqimproc::kernel<P, T>(image, xStart, xEnd, yStart, yEnd, value, coordinates);                     \
    });                                                                                                         \
  }

}  // namespace tq_en_image2d
