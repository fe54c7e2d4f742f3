// Image mean and standard deviation: IMAGE2D::STD_MEAN_F32, _F64, _U32 and _U64, the means into
// the first buffer, then the population deviations about those stored means into the second.
#include "en_image2d_fastlets.h"
#include "en_image2d_mean.h"
#include "en_image2d_rows.h"
#include "improc_statistics_mean.h"

TQ_TRACE_MODULE("en_image2d_fastlet_mean_std_image");

namespace tq_en_image2d {

namespace {
template <typename R>
tqcore::CExpected<bool> MeanAndDeviation(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                         const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNanInf,
                                         tqcore::CBuffer& means, tqcore::CBuffer& stdDevs) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_mean_std_image::MeanAndDeviation");
  // Both buffers are zeroed by their step; one without storage is refused before either step.
  if (WithoutStorage(means) || WithoutStorage(stdDevs)) return TQ_ERROR(tqimproc::reduction::kOUTPUT_ROOM);
  tqcore::CExpected<bool> mean = meanImage<R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, means);
  if (mean.isError()) return mean.error();
  return stdImage<R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, means, stdDevs);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(mean_std_image, Row("IMAGE2D::STD_MEAN_F32", &MeanAndDeviation<float>),
                  Row("IMAGE2D::STD_MEAN_F64", &MeanAndDeviation<double>),
                  Row("IMAGE2D::STD_MEAN_U32", &MeanAndDeviation<unsigned int>),
                  Row("IMAGE2D::STD_MEAN_U64", &MeanAndDeviation<uint64_t>))

}  // namespace tq_en_image2d
