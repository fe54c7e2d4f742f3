// Colour handlers of "STATS": BGR24.
#include "core_trace.h"
#include "en_statistics_scan.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistics_image2d_bgr24");
}

Result CImage2DHandlers::BGR24(Package& package) { return ScanScalar<tqacc::SPixelBGR24>(package); }

}  // namespace tq_en_statistics
