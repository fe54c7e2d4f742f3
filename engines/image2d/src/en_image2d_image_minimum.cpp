// The minimum's dispatchers over the ten scalar pixel types for each result type. Each
// dispatcher instance keeps its own trace module, made on its first call.
#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_reduce_instances.h"
#include "en_image2d_statistics.h"

namespace tq_en_image2d {

template <typename T>
tqcore::CExpected<bool> minImage(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                 const uint64_t& yStart, const uint64_t& yEnd, T& minimum,
                                 tqcore::CBuffer& coordinates) {
  TQ_TRACE_MODULE("en_image2d_image_statistics");
  TQ_TRACE_SCOPE("tq_en_image2d::minImage");
  return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type, [&]<typename P>() {
    return tqimproc::imageMin<P, T>(image, xStart, xEnd, yStart, yEnd, minimum, coordinates);
  });
}

TQ_EN_IMAGE2D_EXTREME_TYPES(TQ_EN_IMAGE2D_MIN_INSTANCE, )

}  // namespace tq_en_image2d
