// Col sums: IMAGE2D::SUM_COL_F32, _F64, _U32 and _U64, for every column of the region the sums of
// the pixel magnitudes, of the real parts and of the imaginary parts.
#include "en_image2d_fastlets.h"
#include "en_image2d_line_sums.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_sum_col_image");

namespace tq_en_image2d {

namespace {
TQ_EN_IMAGE2D_LINE_SUM_OPERATION(SumCol, sumCol)
}  // namespace

TQ_EN_IMAGE2D_ROW(sum_col_image, Row("IMAGE2D::SUM_COL_F32", &SumCol<float>),
                  Row("IMAGE2D::SUM_COL_F64", &SumCol<double>), Row("IMAGE2D::SUM_COL_U32", &SumCol<uint32_t>),
                  Row("IMAGE2D::SUM_COL_U64", &SumCol<uint64_t>))

}  // namespace tq_en_image2d
