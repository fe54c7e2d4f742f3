// Pixel-wise quotient of two REAL32 images.
#include "improc_image.h"
#include "improc_image_binary.h"

TQ_TRACE_MODULE("improc_image_op_div");

tqcore::CExpected<tqacc::CImage2D> ImageDiv(const tqacc::CImage2D& A, const tqacc::CImage2D& B) {
  TQ_TRACE_SCOPE("ImageDiv");
  return tqimproc::detail::CombineReal32("ImageDiv", A, B, ___ct, [](float a, float b) { return a / b; });
}
