// The raw-data getter interface: its type name and the shared part.
#include "core_trace.h"
#include "qui_modules.h"
#include "qui_sif_define.h"

[[maybe_unused]] TQQUI_TRACE_MODULE(SifRawDataGetter);

namespace tqqui {

TQQUI_SIF_DEFINE(CSIFRawDataGetter)

}  // namespace tqqui
