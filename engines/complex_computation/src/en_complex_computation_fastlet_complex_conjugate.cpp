// COMPLEX_COMPUTATION::CPXCONJUGATE: its registration and removal (the function object is the
// body itself, without a scope of its own).
#include "en_complex_computation_ops.h"

TQ_TRACE_MODULE("en_complex_computation_fastlet_complex_conjugate");

namespace tq_en_complex_computation {

void fastlet_complex_conjugate() {
  TQ_TRACE_SCOPE("tq_en_complex_computation::fastlet_complex_conjugate");
  detail::AddFastlet(TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE, false, ___ct);
}

void remove_fastlet_complex_conjugate() {
  TQ_TRACE_SCOPE("tq_en_complex_computation::remove_fastlet_complex_conjugate");
  detail::RemoveFastlet(TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE,
                        "fsr.fastletRemove(TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE)", ___ct);
}

}  // namespace tq_en_complex_computation
