// BUFFER::MAX_<type>: the ten maximum operations, their registration and removal (shared with
// the minimum operations in en_buffer_extremes.h).
#include "en_buffer_extremes.h"

TQ_TRACE_MODULE("en_buffer_fastlet_max_buffer");

namespace tq_en_buffer {

namespace {

const detail::SExtremeFamily kFamily{
    {TQ_FASTLET_BUFFER_MAX_REAL32,
     TQ_FASTLET_BUFFER_MAX_REAL64,
     TQ_FASTLET_BUFFER_MAX_GRAY8,
     TQ_FASTLET_BUFFER_MAX_GRAY16,
     TQ_FASTLET_BUFFER_MAX_CPXF32,
     TQ_FASTLET_BUFFER_MAX_CPXF64,
     TQ_FASTLET_BUFFER_MAX_CPXI16,
     TQ_FASTLET_BUFFER_MAX_CPXI32,
     TQ_FASTLET_BUFFER_MAX_CPXU16,
     TQ_FASTLET_BUFFER_MAX_CPXU32},
    {"fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_REAL32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_REAL64)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_GRAY8)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_GRAY16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXF32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXF64)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXI16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXI32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXU16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MAX_CPXU32)"}};

}  // namespace

void fastlet_max_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::fastlet_max_buffer");
  detail::AddExtremes<true>(kFamily, ___ct);
}

void remove_fastlet_max_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::remove_fastlet_max_buffer");
  detail::RemoveExtremes(kFamily, ___ct);
}

}  // namespace tq_en_buffer
