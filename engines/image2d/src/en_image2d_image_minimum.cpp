// The minimum's dispatchers over the ten scalar pixel types for each result type. Each
// dispatcher instance keeps its own trace module, made on its first call.
#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_reduce_instances.h"
#include "en_image2d_statistics.h"

namespace tq_en_image2d {

TQ_EN_IMAGE2D_EXTREME_DISPATCHER(minImage, imageMin)

TQ_EN_IMAGE2D_EXTREME_TYPES(TQ_EN_IMAGE2D_MIN_INSTANCE, )

}  // namespace tq_en_image2d
