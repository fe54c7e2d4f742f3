#pragma once
// The pixel arithmetic of the plug-in: two-image difference, quotient, product and sum, and the
// scalar sum, multiplication and subtraction. The typed code lives in the two computation
// modules (one per family); the registered callables that dispatch with a trace scope of their
// own live in their rows' modules and reach the typed code through these entry points.
#include <cstdint>

#include "acc_image2d.h"
#include "acc_pixel_components.h"
#include "acc_pixel_types.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tq_en_image2d {

using tqacc::CImage2D;

// ---- two images (input 1 chooses the pixel type)

// Whole-image difference over the fifteen single-layer types; any other input 1 gives
// "Unsupported pixel type." in the caller's scope.
tqcore::CExpected<bool> DiffImagesByType(const tqcore::CCoreTrace& caller, const CImage2D& in1, const CImage2D& in2,
                                         CImage2D& out);
// The dispatcher of "IMAGE2D::DIFF_2IMAGES" (module en_image2d_image_tool).
tqcore::CExpected<bool> diffImages(const CImage2D& in1, const CImage2D& in2, CImage2D& out);

// The region operations; GRAY8, REAL32 and REAL64 for the mosaic difference, GRAY8, GRAY16,
// REAL32 and REAL64 for the others; any other input 1 gives "Pixel type not supported." in the
// caller's scope.
enum class ERegionOp { kDIFF_MOS, kDIV, kPROD, kSUM };
tqcore::CExpected<bool> RegionOpByType(ERegionOp op, const tqcore::CCoreTrace& caller, const CImage2D& in1,
                                       const CImage2D& in2, CImage2D& out, uint64_t c0, uint64_t c1, uint64_t r0,
                                       uint64_t r1);

// ---- an image and a constant pixel

// The registered callables of the scalar multiplication and subtraction, one per record.
template <typename P>
tqcore::CExpected<bool> ScalarMultiplication(const CImage2D& in, CImage2D& out, const P& scalar);
template <typename P>
tqcore::CExpected<bool> ScalarSubtraction(const CImage2D& in, CImage2D& out, const P& scalar);

#define TQ_EN_IMAGE2D_SCALAR_INSTANCE(kw, P)                                                            \
  kw template tqcore::CExpected<bool> ScalarMultiplication<P>(const CImage2D&, CImage2D&, const P&); \
  kw template tqcore::CExpected<bool> ScalarSubtraction<P>(const CImage2D&, CImage2D&, const P&);
TQACC_ARITH_RECORDS(TQ_EN_IMAGE2D_SCALAR_INSTANCE, extern)

// The scalar sum, plain (a non-finite pixel leaves the output) and mosaic (it is copied); the
// images must be of the constant's type ("Not a REAL32 image", "Not a REAL64 image").
tqcore::CExpected<bool> ScalarSum(const CImage2D& in, CImage2D& out, tqacc::SPixelF32 constant);
tqcore::CExpected<bool> ScalarSum(const CImage2D& in, CImage2D& out, tqacc::SPixelF64 constant);
tqcore::CExpected<bool> ScalarSum4Mosaic(const CImage2D& in, CImage2D& out, tqacc::SPixelF32 constant);
tqcore::CExpected<bool> ScalarSum4Mosaic(const CImage2D& in, CImage2D& out, tqacc::SPixelF64 constant);

}  // namespace tq_en_image2d
