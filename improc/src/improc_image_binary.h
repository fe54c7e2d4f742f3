#pragma once
// The pixel-by-pixel combination of two images shared by the arithmetic functions: every line
// of the target is walked (sequentially, on the calling thread) with the line addresses of the
// target and of both operands. A line whose address cannot be had is printed ("E=<full text>")
// on the console's output and skipped, and the first such error is the result.
#include <cstdint>

#include "improc_image_support.h"

namespace tqimproc::detail {

template <typename PW, typename PA, typename PB, typename Fn>
tqcore::CExpected<bool> CombineLines(tqacc::CImage2D& target, const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                     Fn&& fn) {
  tqacc::CImage2DPixelWriter<PW> writer(target);
  tqacc::CImage2DPixelReader<PA> readerA(a);
  tqacc::CImage2DPixelReader<PB> readerB(b);
  const uint64_t width = target.widthInPixel();
  return WalkLines(target, tqacc::CImage2D::kSEQUENTIAL, 0, [&](uint64_t y, const auto& fail) {
    auto expW = writer.scanlineAt(0, y);
    if (expW.isError()) return fail(expW.error());
    auto expA = readerA.scanlineAt(0, y);
    if (expA.isError()) return fail(expA.error());
    auto expB = readerB.scanlineAt(0, y);
    if (expB.isError()) return fail(expB.error());
    fn(expW.get(), expA.get(), expB.get(), width);
    return true;
  });
}

// A new REAL32 image of op(A[i], B[i]) for two REAL32 images of one size.
template <typename Op>
tqcore::CExpected<tqacc::CImage2D> CombineReal32(const char* name, const tqacc::CImage2D& A, const tqacc::CImage2D& B,
                                                 const tqcore::CCoreTrace& ___ct, Op op) {
  tqcore::CConsole::GetInstance().pout("%s A=%zux%zu-%s B=%zux%zu-%s\n", name, A.widthInPixel(), A.heightInPixel(),
                                       TypeName(A), B.widthInPixel(), B.heightInPixel(), TypeName(B));
  if (A.isNIL()) return TQ_ERROR("A is NIL");
  if (B.isNIL()) return TQ_ERROR("B is NIL");
  if (A.widthInPixel() != B.widthInPixel()) return TQ_ERROR("A and B must have same size");
  if (A.heightInPixel() != B.heightInPixel()) return TQ_ERROR("A and B must have same size");
  if (tqacc::REAL32 != A.info().type) return TQ_ERROR("A not REAL32");
  if (tqacc::REAL32 != B.info().type) return TQ_ERROR("B not REAL32");
  auto created = NewImage(A.widthInPixel(), A.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  using tqacc::SPixelF32;
  auto done = CombineLines<SPixelF32, SPixelF32, SPixelF32>(
      out, A, B, [op](SPixelF32* pOut, const SPixelF32* pA, const SPixelF32* pB, uint64_t width) {
        for (uint64_t i = 0; i < width; ++i) pOut[i].f4Px = op(pA[i].f4Px, pB[i].f4Px);
      });
  if (done.isError()) return done.error();
  return out;
}

}  // namespace tqimproc::detail
