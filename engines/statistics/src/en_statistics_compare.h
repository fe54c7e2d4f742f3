#pragma once
// The comparison of two images tile by tile: its context, its totals, the per-type set-up
// that runs one comparison, and the temporary border-free image maker it uses.
#include <cstdint>

#include "acc_image2d.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tq_en_statistics {

// What one comparison hands its tile function (read-only while the run lasts).
struct SCompareContext {
  tqacc::CImage2D imgB;
  float fThreshold = 0.01f;
  bool bPrint = false;
  tqacc::CImage2D imgDiff;  // NIL when no difference image was asked for
  uint64_t szMaxCount = 0;  // 0: no limit
  // Where the compared (border-free) images start in image A: difference pixels are
  // written at the pair's position in image A.
  uint64_t szOffsetX = 0;
  uint64_t szOffsetY = 0;
};

// The totals that a run folds its slots' result sets into.
struct SCompareTotals {
  uint64_t running = 1;
  bool result = true;
  uint64_t szDiffPixels = 0;
  double f8RealErr = 0.0;
  double f8CpxErr = 0.0;
  double f8RealDiff = 0.0;
  double f8CpxDiff = 0.0;
};

// The comparison of images A and B of pixel record T (same type and size, checked by the
// operation's body); instantiated for the fifteen comparable records.
template <typename T>
tqcore::CExpected<bool> compareImgAnal(const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                       const tqcore::CProperties& parameters);

// A NIL output becomes a new zero-filled temporary image file of the input's type and size in
// the working folder; an existing output is only checked against the input.
tqcore::CExpected<bool> createImg(const tqacc::CImage2D& input, tqacc::CImage2D& output);

}  // namespace tq_en_statistics
