// Colour handlers of "STATS": ABGR.
#include "core_trace.h"
#include "en_statistics_scan.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistics_image2d_bgr32");
}

Result CImage2DHandlers::ABGR(Package& package) { return ScanScalar<tqacc::SPixelABGR>(package); }

}  // namespace tq_en_statistics
