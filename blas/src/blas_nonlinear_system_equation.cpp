// Home of the trace module that the Broyden solver's header templates share.
#include "blas_nonlinear_system_equation.h"

namespace tqblas::detail {

tqcore::CCoreTraceModule& NonlinearSystemModule() {
  static tqcore::CCoreTraceModule module("blas_nonlinear_system_equation", nullptr);
  return module;
}

}  // namespace tqblas::detail
