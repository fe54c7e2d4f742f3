// Image intensity: IMAGE2D::IMAGE_F32, _F64, _U32 and _U64, the sum of the region's pixel powers.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "en_image2d_statistics.h"

TQ_TRACE_MODULE("en_image2d_fastlet_image_intensity");

namespace tq_en_image2d {

namespace {
template <typename T>
tqcore::CExpected<T> Intensity(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                               const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_image_intensity::Intensity");
  return SuffixBody<T>(___ct, &imageIntensity, image, xStart, xEnd, yStart, yEnd, skipNonFinite);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(image_intensity, Row("IMAGE2D::IMAGE_F32", &Intensity<float>),
                  Row("IMAGE2D::IMAGE_F64", &Intensity<double>), Row("IMAGE2D::IMAGE_U32", &Intensity<uint32_t>),
                  Row("IMAGE2D::IMAGE_U64", &Intensity<uint64_t>))

}  // namespace tq_en_image2d
