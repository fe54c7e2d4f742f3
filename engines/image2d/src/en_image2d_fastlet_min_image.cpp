// Image minimum: IMAGE2D::MIN, the minimum magnitude of a region in "value" and its positions.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "en_image2d_statistics.h"

TQ_TRACE_MODULE("en_image2d_fastlet_min_image");

namespace tq_en_image2d {

namespace {
tqcore::CExpected<bool> Min(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                            const uint64_t& yStart, const uint64_t& yEnd, tqcore::CProperties& properties,
                            tqcore::CBuffer& coordinates) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_min_image::Min");
  return ExtremeBody(___ct, EExtremeOp::kMIN, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(min_image, Row("IMAGE2D::MIN", &Min))

}  // namespace tq_en_image2d
