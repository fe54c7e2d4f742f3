// Row sums: IMAGE2D::SUM_ROW_F32, _F64, _U32 and _U64, for every row of the region the sums of
// the pixel magnitudes, of the real parts and of the imaginary parts.
#include "en_image2d_fastlets.h"
#include "en_image2d_line_sums.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_sum_row_image");

namespace tq_en_image2d {

namespace {
TQ_EN_IMAGE2D_LINE_SUM_OPERATION(SumRow, sumRow)
}  // namespace

TQ_EN_IMAGE2D_ROW(sum_row_image, Row("IMAGE2D::SUM_ROW_F32", &SumRow<float>),
                  Row("IMAGE2D::SUM_ROW_F64", &SumRow<double>), Row("IMAGE2D::SUM_ROW_U32", &SumRow<uint32_t>),
                  Row("IMAGE2D::SUM_ROW_U64", &SumRow<uint64_t>))

}  // namespace tq_en_image2d
