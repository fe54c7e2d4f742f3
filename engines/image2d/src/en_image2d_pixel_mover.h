#pragma once
// The whole-pixel mover behind the circular shift, the two flips and the horizontal append:
// one template over the pixel record (en_image2d_pixel_mover.cpp), reached through one table of
// the fifteen single-layer pixel types. Pixels are copied whole, bit for bit.
#include <cstdint>

#include "acc_image2d.h"
#include "core_expected.h"
#include "core_trace.h"
#include "math_vec_inlines.h"

namespace tq_en_image2d {

using tqacc::CImage2D;

// The circular shift for the input's pixel type; any type outside 1 to 15 gives
// "Unsupported pixel type." in the caller's scope.
tqcore::CExpected<bool> CircShiftByType(const tqcore::CCoreTrace& caller, const CImage2D& input, CImage2D& output,
                                        const tqmath::Vec<int64_t, 2>& shift);

// The flips for the input's pixel type: left-right for GRAY8, GRAY16, RGB24 and BGR24, top-bottom
// also for REAL32 and REAL64; any other type gives "Unsupported pixel type" in the caller's scope.
enum class EFlip { kLEFT_RIGHT, kUP_DOWN };
tqcore::CExpected<uint64_t> FlipByType(EFlip flip, const tqcore::CCoreTrace& caller, const CImage2D& input,
                                       CImage2D& output);

// The horizontal append of two images of one common pixel type 1 to 15.
tqcore::CExpected<uint64_t> AppendImages(const CImage2D& first, const CImage2D& second, CImage2D& output);

// Whether the two images' pixels lie in overlapping memory (NIL images share nothing). Rows are
// compared as the byte ranges they occupy, so two disjoint windows of one parent share nothing.
bool SharePixels(const CImage2D& a, const CImage2D& b);

}  // namespace tq_en_image2d
