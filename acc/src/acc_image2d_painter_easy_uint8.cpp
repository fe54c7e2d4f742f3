// The 8-bit stretch on the calling thread, row by row.
#include "acc_image2d_painter_easy.h"
#include "acc_image2d_painter_easy_stretch.h"
#include "acc_image2d_utility.h"
#include "acc_pixel2uint8.h"
#include "core_properties.h"

namespace tqacc {

template <typename T>
tqcore::CExpected<bool> realImg2uint8(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy");
  TQ_TRACE_SCOPE("tqacc::realImg2uint8");
  const CImage2D::Info& io = dst.info();
  const CImage2D::Info& ii = src.info();
  if (io.szWidthInPixel != ii.szWidthInPixel) return TQ_ERROR(detail::kWidthsDot);
  if (io.szHeightInPixel != ii.szHeightInPixel) return TQ_ERROR(detail::kHeightsDot);
  if (io.type != GRAY8) return TQ_ERROR(detail::kMustGray8);
  if (!detail::AcceptsUint8Input(ii.type)) return TQ_ERROR(detail::kOnlyUint8Inputs);
  // A read-only destination is reported before any statistics are gathered.
  CImage2DPixelWriter<SPixelGray8> writer(dst);
  if (UNDEF == writer.pixelType()) return TQ_ERROR("Cannot write to read-only image");
  tqcore::CProperties stats;
  tqcore::CExpected<bool> gathered = detail::GatherStretchStatistics(src, stats, ___ct);
  if (gathered.isError()) return gathered.error();
  const SStretchStats window = SStretchStats::FromProperties(stats);
  return detail::MapRows<T, SPixelGray8>(
      src, dst, ii.szWidthInPixel, ii.szHeightInPixel,
      [&window](const T& p) { return Pixel2uint8<SPixelGray8>(p, window); }, ___ct);
}

#define TQACC_INSTANTIATE_UINT8(T) template TQACC_API tqcore::CExpected<bool> realImg2uint8<T>(CImage2D&, const CImage2D&);
TQACC_UINT8_RECORDS(TQACC_INSTANTIATE_UINT8)
#undef TQACC_INSTANTIATE_UINT8

tqcore::CExpected<bool> CImage2DUtility::ImgTouint8(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_utility");
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ImgTouint8");
  return detail::ByUint8Record(
      src.info().type, [&](auto tag) { return realImg2uint8<typename decltype(tag)::type>(dst, src); }, ___ct);
}

}  // namespace tqacc
