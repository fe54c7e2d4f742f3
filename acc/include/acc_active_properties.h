#pragma once
// Images moved into and out of active global properties. The property carries a small
// property set with the image's id in the image registry ("image_id"); the owner's getter
// and setter run on the main thread. From any other thread the work is handed to the
// main-thread task scheduler and the call waits about a second for it ("Timeout").
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqacc {

// The image the property refers to, taken out of the image registry.
TQACC_API tqcore::CExpected<CImage2D> GetActivePropertyImage(const std::string& name);
// Parks a handle on the image in the registry and publishes its id (with "clear_request"
// for a NIL image); true once the owner reports "workarea_ready" (at once on the main thread).
TQACC_API tqcore::CExpected<bool> SetActivePropertyImage(const std::string& name, const CImage2D& image);

}  // namespace tqacc
