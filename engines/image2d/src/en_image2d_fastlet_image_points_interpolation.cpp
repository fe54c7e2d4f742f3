// Bilinear values at points: the row's registrar, its callable over the image-processing
// library's interpolator, and its remover, which logs a failed removal.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"
#include "improc_point_interpolator2d_bilinear.h"

TQ_TRACE_MODULE("en_image2d_fastlet_image_points_interpolation");

namespace tq_en_image2d {

namespace {
tqcore::CExpected<bool> BilinearPoints(const tqacc::CImage2D& image, const tqcore::CBuffer& points, tqcore::CBuffer& values) {
  TQ_TRACE_SCOPE("tq_en_image2d::fastlet_interpolation_image_points_bilinear::BilinearPoints");
  // The interpolator holds no data: one per call, so calls share nothing.
  tqimproc::CBilinear bilinear;
  return bilinear.solve(image, points, values);
}
}  // namespace

TQ_EN_IMAGE2D_REGISTRAR(interpolation_image_points_bilinear, Row("IMAGE2D::BILINEAR_POINTS", &BilinearPoints))

void remove_fastlet_interpolation_image_points_bilinear() {
  TQ_TRACE_SCOPE("tq_en_image2d::remove_fastlet_interpolation_image_points_bilinear");
  RemoveNames(___ct, {"IMAGE2D::BILINEAR_POINTS"}, "fsr.fastletRemove(TQ_FASTLET_IMAGE2D_BILINEAR_INTERPOLATION)");
}

}  // namespace tq_en_image2d
