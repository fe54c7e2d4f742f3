// Colour handlers of "STATS": RGB24.
#include "core_trace.h"
#include "en_statistics_scan.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistics_image2d_rgb24");
}

Result CImage2DHandlers::RGB24(Package& package) { return ScanScalar<tqacc::SPixelRGB24>(package); }

}  // namespace tq_en_statistics
