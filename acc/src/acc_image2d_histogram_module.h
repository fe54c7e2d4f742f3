#pragma once
// The histogram module's trace record, shared by its second source file (the equalizer).
#include "core_trace.h"

namespace tqacc::detail {
tqcore::CCoreTraceModule& Image2DHistogramTraceModule();
}  // namespace tqacc::detail
