// Column sums over rectangles: the row's registrar and remover. The row holds no operation yet.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_sum_col_image");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_ROW(sum_col_image)

}  // namespace tq_en_image2d
