// BUFFER::MIN_<type>: the ten minimum operations, their registration and removal (shared with
// the maximum operations in en_buffer_extremes.h).
#include "en_buffer_extremes.h"

TQ_TRACE_MODULE("en_buffer_fastlet_min_buffer");

namespace tq_en_buffer {

namespace {

const detail::SExtremeFamily kFamily{
    {TQ_FASTLET_BUFFER_MIN_REAL32,
     TQ_FASTLET_BUFFER_MIN_REAL64,
     TQ_FASTLET_BUFFER_MIN_GRAY8,
     TQ_FASTLET_BUFFER_MIN_GRAY16,
     TQ_FASTLET_BUFFER_MIN_CPXF32,
     TQ_FASTLET_BUFFER_MIN_CPXF64,
     TQ_FASTLET_BUFFER_MIN_CPXI16,
     TQ_FASTLET_BUFFER_MIN_CPXI32,
     TQ_FASTLET_BUFFER_MIN_CPXU16,
     TQ_FASTLET_BUFFER_MIN_CPXU32},
    {"fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_REAL32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_REAL64)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_GRAY8)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_GRAY16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXF32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXF64)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXI16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXI32)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXU16)",
     "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_CPXU32)"}};

}  // namespace

void fastlet_min_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::fastlet_min_buffer");
  detail::AddExtremes<false>(kFamily, ___ct);
}

void remove_fastlet_min_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::remove_fastlet_min_buffer");
  detail::RemoveExtremes(kFamily, ___ct);
}

}  // namespace tq_en_buffer
