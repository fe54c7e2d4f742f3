// Bilinear values at points: the row's registrar and remover. The row holds no operation yet.
// Its remover logs a failed removal.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_image_points_interpolation");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_REGISTRAR(interpolation_image_points_bilinear)

void remove_fastlet_interpolation_image_points_bilinear() {
  TQ_TRACE_SCOPE("tq_en_image2d::remove_fastlet_interpolation_image_points_bilinear");
  RemoveNames(___ct, {}, "fsr.fastletRemove(TQ_FASTLET_IMAGE2D_BILINEAR_INTERPOLATION)");
}

}  // namespace tq_en_image2d
