// Image sum: IMAGE2D::SUM_F32, _F64, _U32 and _U64, the sum of the region's pixel magnitudes.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "en_image2d_statistics.h"

TQ_TRACE_MODULE("en_image2d_fastlet_sum_image");

namespace tq_en_image2d {

namespace {
template <typename T>
tqcore::CExpected<T> Sum(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd, const uint64_t& yStart,
                         const uint64_t& yEnd, const bool& skipNonFinite) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_sum_image::Sum");
  return SuffixBody<T>(___ct, &sumImage, image, xStart, xEnd, yStart, yEnd, skipNonFinite);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(sum_image, Row("IMAGE2D::SUM_F32", &Sum<float>), Row("IMAGE2D::SUM_F64", &Sum<double>),
                  Row("IMAGE2D::SUM_U32", &Sum<uint32_t>), Row("IMAGE2D::SUM_U64", &Sum<uint64_t>))

}  // namespace tq_en_image2d
