// BLAS::POWELL: the minimum of a function of a one-row matrix of doubles, by Powell's direction
// set method; the result is written only on convergence.
#include <string>

#include "en_blas_fastlet.h"
#include "en_blas_function_minimization.h"

TQ_TRACE_MODULE("en_blas_fastlet_minimization_powell");

namespace tq_en_blas {

Result minimizationPowell(const tqblas::Objective& func, const tqblas::PointMatrix& start, tqblas::PointMatrix& result) {
  TQ_TRACE_SCOPE("tq_en_blas::minimizationPowell");
  // The objective is called, the start is one row and the result receives its n columns.
  if (!func || start.nrows() > 1 || (!start.isNIL() && result.ncols() < start.ncols()))
    return TQ_ERROR("Invalid Powell arguments");
  tqblas::Powell powell(func);
  return powell.minimize(start, result);
}

void fastlet_minimization_powell() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_minimization_powell");
  const FnPowell callable = [](const tqblas::Objective& func, const tqblas::PointMatrix& start,
                               tqblas::PointMatrix& result) -> Result { return minimizationPowell(func, start, result); };
  detail::AddFastlet(TQ_FASTLET_BLAS_POWELL, callable, ___ct);
}

void remove_fastlet_minimization_powell() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_minimization_powell");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_POWELL, "fsr.fastletRemove(TQ_FASTLET_BLAS_POWELL)", ___ct);
}

}  // namespace tq_en_blas
