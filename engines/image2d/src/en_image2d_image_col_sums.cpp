// Column sums of an image region: the dispatcher over the ten scalar pixel types.
#include "en_image2d_line_sums_dispatch.h"

namespace tq_en_image2d {

TQ_EN_IMAGE2D_LINE_SUM_DISPATCHER(sumCol, kCOLUMN)
TQ_EN_IMAGE2D_LINE_SUM_RESULTS(sumCol)

}  // namespace tq_en_image2d
