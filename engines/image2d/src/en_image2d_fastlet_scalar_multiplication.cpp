// Scalar multiplication: the group registrar, its sub-registrars and the single remover of the family.
// Each operation is the typed callable of its pixel record.
#include "en_image2d_computation.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_scalar_multiplication");

namespace tq_en_image2d {

namespace {
using namespace tqacc;
#define TQ_ROW(type, P) Row("IMAGE2D::SCALAR_MULTIPLICATION_" #type, &ScalarMultiplication<P>)
#define TQ_REAL TQ_ROW(REAL32, SPixelF32), TQ_ROW(REAL64, SPixelF64)
#define TQ_GRAY TQ_ROW(GRAY8, SPixelGray8), TQ_ROW(GRAY16, SPixelGray16)
#define TQ_CPX                                                                                       \
  TQ_ROW(CPXI16, SPixelComplexI16), TQ_ROW(CPXU16, SPixelComplexU16), TQ_ROW(CPXI32, SPixelComplexI32), \
      TQ_ROW(CPXU32, SPixelComplexU32), TQ_ROW(CPXF32, SPixelComplexF32), TQ_ROW(CPXF64, SPixelComplexF64)
#define TQ_RGB                                                                                    \
  TQ_ROW(RGB16, SPixelRGB16), TQ_ROW(RGB24, SPixelRGB24), TQ_ROW(BGR24, SPixelBGR24), TQ_ROW(RGBA, SPixelRGBA), \
      TQ_ROW(ABGR, SPixelABGR)
}  // namespace

TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_real, TQ_REAL)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_gray, TQ_GRAY)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_cpx, TQ_CPX)
TQ_EN_IMAGE2D_REGISTRAR(scalar_multiplication_rgb, TQ_RGB)

void fastlet_scalar_multiplication() {
  fastlet_scalar_multiplication_real();
  fastlet_scalar_multiplication_gray();
  fastlet_scalar_multiplication_cpx();
  fastlet_scalar_multiplication_rgb();
}

// All fifteen, in the order they were added.
TQ_EN_IMAGE2D_REMOVER(scalar_multiplication, TQ_REAL, TQ_GRAY, TQ_CPX, TQ_RGB)

}  // namespace tq_en_image2d
