// Scalar multiplication: the group registrar, its sub-registrars and the single remover of the family.
// The rows hold no operation yet.
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_scalar_multiplication");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_real)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_gray)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_cpx)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_rgb)

void fastlet_scalar_multiplication() {
  fastlet_scalar_multiplication_real();
  fastlet_scalar_multiplication_gray();
  fastlet_scalar_multiplication_cpx();
  fastlet_scalar_multiplication_rgb();
}

TQ_EN_IMAGE2D_REMOVER(scalar_multiplication)

}  // namespace tq_en_image2d
