// Deviation of an image region about given means: the dispatchers over the ten scalar pixel types.
#include "core_buffer_reader.h"
#include "en_image2d_mean.h"
#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_reduce_moment_instances.h"

TQ_TRACE_MODULE("en_image2d_image_statistics");

namespace tq_en_image2d {

template <typename R>
tqcore::CExpected<bool> stdImage(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                 uint64_t yEnd, bool skipNonFinite, const tqcore::CBuffer& means,
                                 tqcore::CBuffer& output) {
  TQ_TRACE_SCOPE("tq_en_image2d::stdImage");
  ZeroCapacity(output);
  return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type, [&]<typename P>() {
    // A reader cannot be bound to a NIL buffer; an unbound one reads as a buffer without content.
    tqcore::CBufferReader reader = means.isNIL() ? tqcore::CBufferReader() : tqcore::CBufferReader(means);
    tqcore::CUnsafeBufferWriter writer(output);
    return tqimproc::imageStd<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, reader, writer);
  });
}

TQ_EN_IMAGE2D_MEAN_TYPES(TQ_EN_IMAGE2D_STD_INSTANCE, )

}  // namespace tq_en_image2d
