// Scalar sum: the group registrar, its sub-registrars and the single remover of the family.
// The rows hold no operation yet.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_scalar_sum");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_REGISTRAR(scalar_sum_real)

void fastlet_scalar_sum() {
  fastlet_scalar_sum_real();
}

TQ_EN_IMAGE2D_REMOVER(scalar_sum)

}  // namespace tq_en_image2d
