// Scalar sum: the group registrar, its sub-registrar, the remover of the family and the four
// callables.
#include "acc_image2d_creator.h"
#include "en_image2d_computation.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_scalar_sum");

namespace tq_en_image2d {

namespace {
using tqacc::SPixelF32;
using tqacc::SPixelF64;

// The one form that checks its input and creates a NIL output in RAM.
tqcore::CExpected<bool> ScalarSumReal32(const CImage2D& in, CImage2D& out, const SPixelF32& constant) {
  TQ_TRACE_SCOPE("tq_en_image2d::ScalarSumReal32");
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Not a REAL32 image");
  if (out.isNIL()) {
    auto created = tqacc::CImage2DCreator::CreateInRAM(in.info(), ___ct, __LINE__);
    if (created.isError()) return created.error();
    out = created.get();
  }
  return ScalarSum(in, out, constant);
}
tqcore::CExpected<bool> ScalarSumReal32Mos(const CImage2D& in, CImage2D& out, const SPixelF32& constant) {
  return ScalarSum4Mosaic(in, out, constant);
}
tqcore::CExpected<bool> ScalarSumReal64(const CImage2D& in, CImage2D& out, const SPixelF64& constant) {
  return ScalarSum(in, out, constant);
}
tqcore::CExpected<bool> ScalarSumReal64Mos(const CImage2D& in, CImage2D& out, const SPixelF64& constant) {
  return ScalarSum4Mosaic(in, out, constant);
}

constexpr auto kREAL32 = Row("IMAGE2D::SCALAR_SUM_REAL32", &ScalarSumReal32);
constexpr auto kREAL32_MOS = Row("IMAGE2D::SCALAR_SUM_REAL32_MOS", &ScalarSumReal32Mos);
constexpr auto kREAL64 = Row("IMAGE2D::SCALAR_SUM_REAL64", &ScalarSumReal64);
constexpr auto kREAL64_MOS = Row("IMAGE2D::SCALAR_SUM_REAL64_MOS", &ScalarSumReal64Mos);
}  // namespace

TQ_EN_IMAGE2D_REGISTRAR(scalar_sum_real, kREAL32, kREAL32_MOS, kREAL64, kREAL64_MOS)

void fastlet_scalar_sum() {
  fastlet_scalar_sum_real();
}

// Removal goes by precision first.
TQ_EN_IMAGE2D_REMOVER(scalar_sum, kREAL32, kREAL64, kREAL32_MOS, kREAL64_MOS)

}  // namespace tq_en_image2d
