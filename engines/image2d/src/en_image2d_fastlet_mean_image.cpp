// Image mean: IMAGE2D::MEAN_F32, _F64, _U32 and _U64 (means of the real parts, the imaginary
// parts and the magnitudes of a region) and IMAGE2D::MEAN_MOS (the mosaic mean of REAL32).
#include "en_image2d_fastlets.h"
#include "en_image2d_mean.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_mean_image");

namespace tq_en_image2d {

namespace {
template <typename R>
tqcore::CExpected<bool> Mean(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                             const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                             tqcore::CBuffer& output) {
  return meanImage<R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, output);
}
tqcore::CExpected<bool> MosaicMean(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                   const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                   const bool& skipZero, tqcore::CBuffer& output) {
  return meanImage4Mosaic(image, xStart, xEnd, yStart, yEnd, skipNonFinite, skipZero, output);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(mean_image, Row("IMAGE2D::MEAN_F32", &Mean<float>), Row("IMAGE2D::MEAN_F64", &Mean<double>),
                  Row("IMAGE2D::MEAN_U32", &Mean<unsigned int>), Row("IMAGE2D::MEAN_U64", &Mean<uint64_t>),
                  Row("IMAGE2D::MEAN_MOS", &MosaicMean))

}  // namespace tq_en_image2d
