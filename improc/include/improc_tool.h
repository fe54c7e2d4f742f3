#pragma once
// tqimproc::zeroPad: a spectrum in transform order (zero frequency at index 0) placed into a
// zero spectrum iFx x iFy times as large: the first W/2 + 1 columns and H/2 + 1 rows of the
// input stay at the start of each axis, the remaining (negative) frequencies move to its end,
// the middle stays 0. The input is read circularly shifted by the pad shift (right and down).
#include <cstdint>

#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"
#include "improc_export.h"
#include "math_vec_inlines.h"

namespace tqimproc {

// out must be (iFx * W) x (iFy * H) and of the input's pixel type; P is the input's pixel record.
template <typename P>
tqcore::CExpected<bool> zeroPad(const tqacc::CImage2D& in, tqacc::CImage2D& out,
                                const tqmath::Vec<unsigned int, 2>& vFactor, const tqmath::Vec<int64_t, 2>& vPadShift);

// The records of the fifteen single-layer pixel types 1 .. 15.
#define TQIMPROC_ZERO_PAD_RECORDS(X)                                                                        \
  X(SPixelRGB16) X(SPixelGray8) X(SPixelGray16) X(SPixelRGB24) X(SPixelBGR24) X(SPixelRGBA) X(SPixelABGR) \
  X(SPixelF32) X(SPixelComplexF32) X(SPixelComplexI16) X(SPixelComplexU16) X(SPixelComplexI32)             \
  X(SPixelComplexU32) X(SPixelComplexF64) X(SPixelF64)
#define TQIMPROC_ZERO_PAD_EXTERN(P)                                                                            \
  extern template TQIMPROC_API tqcore::CExpected<bool> zeroPad<tqacc::P>(                                      \
      const tqacc::CImage2D&, tqacc::CImage2D&, const tqmath::Vec<unsigned int, 2>&, const tqmath::Vec<int64_t, 2>&);
TQIMPROC_ZERO_PAD_RECORDS(TQIMPROC_ZERO_PAD_EXTERN)
#undef TQIMPROC_ZERO_PAD_EXTERN

}  // namespace tqimproc
