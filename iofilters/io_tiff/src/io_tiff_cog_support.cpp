// Cloud-optimised GeoTIFF checks: hooks for checks of the file and of each directory; none
// is made yet.
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_cog_support");

namespace tqiotiffex {

tqcore::CExpected<bool> COG_RawFileChecks(const std::string&) {
  TQ_TRACE_SCOPE("tqiotiffex::COG_RawFileChecks");
  return false;
}

tqcore::CExpected<bool> COG_TiffBasedChecks(TIFF*, const STiffInfo&) {
  TQ_TRACE_SCOPE("tqiotiffex::COG_TiffBasedChecks");
  return false;
}

}  // namespace tqiotiffex
