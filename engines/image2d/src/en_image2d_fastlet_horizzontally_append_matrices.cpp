// Horizontal append: the row's registrar and remover. The callable is the mover's append,
// which checks the three images and appends whole pixels of their common type.
#include "en_image2d_fastlets.h"
#include "en_image2d_pixel_mover.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_horizzontally_append_matrices");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_ROW(horizzontally_append_matrices, Row("IMAGE2D::HAPPEND_MATRICES", &AppendImages))

}  // namespace tq_en_image2d
