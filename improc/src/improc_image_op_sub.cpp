// Pixel-wise difference of two REAL32 images, and 16-bit accumulation in place.
#include "improc_image.h"
#include "improc_image_binary.h"

TQ_TRACE_MODULE("improc_image_op_sub");

tqcore::CExpected<tqacc::CImage2D> ImageSub(const tqacc::CImage2D& A, const tqacc::CImage2D& B) {
  TQ_TRACE_SCOPE("ImageSub");
  return tqimproc::detail::CombineReal32("ImageSub", A, B, ___ct, [](float a, float b) { return a - b; });
}

tqcore::CExpected<bool> ImageAccumG16(tqacc::CImage2D& A, const tqacc::CImage2D& B) {
  TQ_TRACE_SCOPE("ImageAccumG16");
  if (A.isNIL()) return TQ_ERROR("A is NIL");
  if (B.isNIL()) return TQ_ERROR("B is NIL");
  if (tqacc::GRAY16 != A.info().type) return TQ_ERROR("GRAY 16 only");
  if (tqacc::GRAY16 != B.info().type) return TQ_ERROR("GRAY 16 only");
  // Each line of A reads A's width from the same line of B: B must cover A (a larger B is fine).
  if (B.widthInPixel() < A.widthInPixel() || B.heightInPixel() < A.heightInPixel())
    return TQ_ERROR("A and B must have same size");
  if (A.isReadOnly()) return TQ_ERROR("A is read-only");
  using tqacc::SPixelGray16;
  return tqimproc::detail::CombineLines<SPixelGray16, SPixelGray16, SPixelGray16>(
      A, A, B, [](SPixelGray16* pOut, const SPixelGray16* pA, const SPixelGray16* pB, uint64_t width) {
        for (uint64_t i = 0; i < width; ++i) pOut[i].u2Px = static_cast<uint16_t>(pA[i].u2Px + pB[i].u2Px);
      });
}
