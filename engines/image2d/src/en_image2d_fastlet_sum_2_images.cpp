// Two-image sum: the row's registrar and remover and its callable.
#include "en_image2d_computation.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_sum_2_images");

namespace tq_en_image2d {

namespace {
tqcore::CExpected<bool> Sum2Images(const CImage2D& in1, const CImage2D& in2, CImage2D& out, const uint64_t& c0,
                                   const uint64_t& c1, const uint64_t& r0, const uint64_t& r1) {
  TQ_TRACE_SCOPE("tq_en_image2d::Sum2Images");
  return RegionOpByType(ERegionOp::kSUM, ___ct, in1, in2, out, c0, c1, r0, r1);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(sum_2_images, Row("IMAGE2D::SUM_2IMAGES", &Sum2Images))

}  // namespace tq_en_image2d
