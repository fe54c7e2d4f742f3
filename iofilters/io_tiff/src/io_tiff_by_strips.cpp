// Strip reader: directories without a scanline size are not read.
#include "core_console.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_by_strips");

namespace tqiotiffex {

tqacc::CImage2D TqTIFF_ReadStrips(TIFF*, const STiffInfo&) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_ReadStrips");
  tqcore::CConsole::GetInstance().pout("[%s %s] Strip mode not supported !\n", "IO TIFF", "STRIPS");
  return tqacc::CImage2D();
}

}  // namespace tqiotiffex
