// Mean power per row: IMAGE2D::MEAN_SUM_ROW_POW_F32, _F64, _U32 and _U64, for every row of the
// region the mean of the squared pixel magnitudes.
#include "en_image2d_fastlets.h"
#include "en_image2d_power_means.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_mean_sum_pow_row_image");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_ROW(mean_sum_pow_row_image, Row("IMAGE2D::MEAN_SUM_ROW_POW_F32", &PowerMeanOp<float, &sumRowPow<float>>),
                  Row("IMAGE2D::MEAN_SUM_ROW_POW_F64", &PowerMeanOp<double, &sumRowPow<double>>),
                  Row("IMAGE2D::MEAN_SUM_ROW_POW_U32", &PowerMeanOp<uint32_t, &sumRowPow<uint32_t>>),
                  Row("IMAGE2D::MEAN_SUM_ROW_POW_U64", &PowerMeanOp<uint64_t, &sumRowPow<uint64_t>>))

}  // namespace tq_en_image2d
