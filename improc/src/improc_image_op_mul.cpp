// Pixel-wise product of two REAL32 images.
#include "improc_image.h"
#include "improc_image_binary.h"

TQ_TRACE_MODULE("improc_image_op_mul");

tqcore::CExpected<tqacc::CImage2D> ImageMul(const tqacc::CImage2D& A, const tqacc::CImage2D& B) {
  TQ_TRACE_SCOPE("ImageMul");
  return tqimproc::detail::CombineReal32("ImageMul", A, B, ___ct, [](float a, float b) { return b * a; });
}
