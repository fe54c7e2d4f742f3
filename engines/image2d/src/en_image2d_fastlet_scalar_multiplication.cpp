// Scalar multiplication: the group registrar, its sub-registrars and the single remover of the family.
// Each operation is the typed callable of its pixel record.
#include "en_image2d_computation.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_scalar_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_scalar_multiplication");

namespace tq_en_image2d {

TQ_EN_IMAGE2D_SCALAR_FAMILY(scalar_multiplication, MULTIPLICATION, ScalarMultiplication)

}  // namespace tq_en_image2d
