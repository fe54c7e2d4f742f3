#pragma once
// The comparison of two images tile by tile: its context, its totals, the per-type set-up
// that runs one comparison, and the temporary border-free image maker it uses.
#include <cstdint>

#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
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

// The running values of one slot: read at the start of a tile, written back at its end.
struct SSlotValues {
  bool result = true;
  uint64_t count = 0;
  double realDiffErr = 0.0, cpxDiffErr = 0.0, realDiff = 0.0, cpxDiff = 0.0;

  // A tile starts from what the slot's earlier tiles left (the start values on its first
  // tile); the run's merge reads a slot without numbers as different (999).
  static SSlotValues Read(const tqcore::CProperties& p, bool merge);
  // Only memory exhaustion makes a store fail; the result set is then lost anyway.
  void write(tqcore::CProperties& p) const;
};

// The tile function of pixel record T bound to a comparison's context (which must outlive it);
// instantiated for the fifteen comparable records.
template <typename T>
tqacc::CImage2DAnalyzer::Handler MakeTileFunction(const SCompareContext& context);
using TileFunctionMaker = tqacc::CImage2DAnalyzer::Handler (*)(const SCompareContext& context);

// The comparison of images A and B of one pixel type and size (checked by the operation's
// body), with the tile function that the maker gives for their pixel record.
tqcore::CExpected<bool> compareImgAnal(const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                       const tqcore::CProperties& parameters, TileFunctionMaker makeTileFunction);

// Runs the registered comparison analyzer over every tile of working image A and forms the
// verdict; the limit applies to the differing pixels of the whole image.
tqcore::CExpected<bool> compareImgAnal_invocation(const tqacc::CImage2D& image, uint64_t maxCount);

// A NIL output becomes a new zero-filled temporary image file of the input's type and size in
// the working folder; an existing output is only checked against the input.
tqcore::CExpected<bool> createImg(const tqacc::CImage2D& input, tqacc::CImage2D& output);

}  // namespace tq_en_statistics
