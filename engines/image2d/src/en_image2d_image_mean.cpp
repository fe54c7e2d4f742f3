// Mean of an image region: the dispatchers over the ten scalar pixel types, and the mosaic mean's.
#include "en_image2d_mean.h"

#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_reduce_moment_instances.h"
#include "improc_computation4mosaic.h"

TQ_TRACE_MODULE("en_image2d_image_statistics");

namespace tq_en_image2d {

template <typename R>
tqcore::CExpected<bool> meanImage(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                  uint64_t yEnd, bool skipNonFinite, tqcore::CBuffer& output) {
  TQ_TRACE_SCOPE("tq_en_image2d::meanImage");
  ZeroCapacity(output);
  return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type, [&]<typename P>() {
    tqcore::CUnsafeBufferWriter writer(output);
    return tqimproc::imageMean<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer);
  });
}

TQ_EN_IMAGE2D_MEAN_TYPES(TQ_EN_IMAGE2D_MEAN_INSTANCE, )

tqcore::CExpected<bool> meanImage4Mosaic(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd,
                                         uint64_t yStart, uint64_t yEnd, bool skipNonFinite, bool skipZero,
                                         tqcore::CBuffer& output) {
  TQ_TRACE_SCOPE("tq_en_image2d::meanImage4Mosaic");
  ZeroCapacity(output);
  if (tqacc::REAL32 != image.info().type) return TQ_ERROR("Unsupported pixel type.");
  tqcore::CUnsafeBufferWriter writer(output);
  return tqimproc::imageMean4Mosaic(image, xStart, xEnd, yStart, yEnd, skipNonFinite, skipZero, writer);
}

}  // namespace tq_en_image2d
