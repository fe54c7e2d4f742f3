#pragma once
// tqacc::CImage2DMerger: joins images of one pixel type into one new RAM image, one below
// another (all of one width) or side by side (all of one height), pixels copied byte for byte.
// In the automatic mode the shared dimension chooses the direction. No state: calls may run on
// several threads at once.
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

struct TQACC_API CImage2DMerger {
  enum Mode : uint32_t {
    kAUTO = 0,        // direction from the shared dimension
    kVERTICAL = 1,    // in vector order, top first; the images share the width
    kHORIZONTAL = 2,  // in vector order, left first; the images share the height
  };

  CImage2DMerger& operator=(const CImage2DMerger&) { return *this; }
  CImage2DMerger& operator=(CImage2DMerger&&) { return *this; }

  // The joined image; a single image comes back as a handle on the same pixels. Every entry
  // must be a non-NIL image of the first one's type (layered types: also its depth and sample
  // size) sharing the width or the height with all the others. properties is not consulted.
  tqcore::CExpected<CImage2D> operator()(const std::vector<CImage2D>& images, Mode mode,
                                         const tqcore::CProperties& properties) const;
};

}  // namespace tqacc
