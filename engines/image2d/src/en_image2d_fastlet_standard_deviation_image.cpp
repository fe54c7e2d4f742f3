// Image standard deviation: IMAGE2D::STD_F32, _F64, _U32 and _U64, the population deviations of a
// region about the three means (of the result type) that the caller gives.
#include "en_image2d_fastlets.h"
#include "en_image2d_mean.h"
#include "en_image2d_rows.h"
#include "improc_statistics_mean.h"

TQ_TRACE_MODULE("en_image2d_fastlet_standard_deviation_image");

namespace tq_en_image2d {

namespace {
template <typename R>
tqcore::CExpected<bool> Deviation(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNanInf,
                                  const tqcore::CBuffer& means, tqcore::CBuffer& stdDevs) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_standard_deviation_image::Deviation");
  // The output is zeroed first; one without storage is refused before the step.
  if (WithoutStorage(stdDevs)) return TQ_ERROR(tqimproc::reduction::kOUTPUT_ROOM);
  return stdImage<R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, means, stdDevs);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(standard_deviation_image, Row("IMAGE2D::STD_F32", &Deviation<float>),
                  Row("IMAGE2D::STD_F64", &Deviation<double>), Row("IMAGE2D::STD_U32", &Deviation<unsigned int>),
                  Row("IMAGE2D::STD_U64", &Deviation<uint64_t>))

}  // namespace tq_en_image2d
