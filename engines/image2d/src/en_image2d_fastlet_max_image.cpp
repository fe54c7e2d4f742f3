// Image maximum: IMAGE2D::MAX, the maximum magnitude of a region in "value" and its positions.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "en_image2d_statistics.h"

TQ_TRACE_MODULE("en_image2d_fastlet_max_image");

namespace tq_en_image2d {

namespace {
tqcore::CExpected<bool> Max(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                            const uint64_t& yStart, const uint64_t& yEnd, tqcore::CProperties& properties,
                            tqcore::CBuffer& coordinates) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_max_image::Max");
  return ExtremeBody(___ct, EExtremeOp::kMAX, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(max_image, Row("IMAGE2D::MAX", &Max))

}  // namespace tq_en_image2d
