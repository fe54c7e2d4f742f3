// Colour handlers of "STATS": RGBF32 and RGBA.
#include "core_trace.h"
#include "en_statistics_scan.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistics_image2d_rgb32");
}

Result CImage2DHandlers::RGBF32(Package& package) { return ScanScalar<tqacc::SPixelRGBF32>(package); }
Result CImage2DHandlers::RGBA(Package& package) { return ScanScalar<tqacc::SPixelRGBA>(package); }

}  // namespace tq_en_statistics
