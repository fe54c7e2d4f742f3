// Row sums of an image region: the dispatcher over the ten scalar pixel types.
#include "en_image2d_line_sums_dispatch.h"

namespace tq_en_image2d {

TQ_EN_IMAGE2D_LINE_SUM_DISPATCHER(sumRow, kROW)
TQ_EN_IMAGE2D_LINE_SUM_RESULTS(sumRow)

}  // namespace tq_en_image2d
