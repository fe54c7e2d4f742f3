#pragma once
// The check behind IMAGE2D::VALIDITY for an image whose pixel record is P: a temporary analyzer
// "IMG2DVAL" run over every tile of a private image model. True when no sample is NaN or
// infinite.
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tq_en_image2d {

template <typename P>
tqcore::CExpected<bool> validateImgAnal(const tqacc::CImage2D& image);

// The fifteen records the check reads: X(P, type code).
#define TQ_EN_IMAGE2D_VALIDATED(X)                                                                      \
  X(tqacc::SPixelRGB16, RGB16) X(tqacc::SPixelGray8, GRAY8) X(tqacc::SPixelGray16, GRAY16)              \
  X(tqacc::SPixelRGB24, RGB24) X(tqacc::SPixelBGR24, BGR24) X(tqacc::SPixelRGBA, RGBA)                  \
  X(tqacc::SPixelABGR, ABGR) X(tqacc::SPixelF32, REAL32) X(tqacc::SPixelComplexF32, CPXF32)             \
  X(tqacc::SPixelComplexI16, CPXI16) X(tqacc::SPixelComplexU16, CPXU16) X(tqacc::SPixelComplexI32, CPXI32) \
  X(tqacc::SPixelComplexU32, CPXU32) X(tqacc::SPixelComplexF64, CPXF64) X(tqacc::SPixelF64, REAL64)

#define TQ_EN_IMAGE2D_VALIDATE_EXTERN(P, code) \
  extern template tqcore::CExpected<bool> validateImgAnal<P>(const tqacc::CImage2D&);
TQ_EN_IMAGE2D_VALIDATED(TQ_EN_IMAGE2D_VALIDATE_EXTERN)
#undef TQ_EN_IMAGE2D_VALIDATE_EXTERN

}  // namespace tq_en_image2d
