// Handlers REAL32 and REAL64 of "STATS" (and the grey-level GRAY8 and GRAY16, the other
// members of the scalar family).
#include "core_trace.h"
#include "en_statistics_scan.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistics_image2d_real4");
}

Result CImage2DHandlers::REAL32(Package& package) { return ScanScalar<tqacc::SPixelF32>(package); }
Result CImage2DHandlers::REAL64(Package& package) { return ScanScalar<tqacc::SPixelF64>(package); }
Result CImage2DHandlers::GRAY8(Package& package) { return ScanScalar<tqacc::SPixelGray8>(package); }
Result CImage2DHandlers::GRAY16(Package& package) { return ScanScalar<tqacc::SPixelGray16>(package); }

}  // namespace tq_en_statistics
