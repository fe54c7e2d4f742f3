// BLAS::INTERP_1D: one value of a tabulated function, linearly between the bracketing points or
// through a polynomial over neighbouring points (Neville), by the numeric library's
// interpolators.
#include <climits>
#include <cmath>
#include <string>

#include "blas_interp_1d.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_interp_1d");

namespace tq_en_blas {

tqcore::CExpected<double, tqcore::CError> interp1d(const tqblas::CVector<double>& x, const tqblas::CVector<double>& y,
                                                   const double& point, const tqcore::CAutoText<256>& method,
                                                   const int& degree) {
  TQ_TRACE_SCOPE("tq_en_blas::interp1d");
  if (x.size() != y.size())
    return TQ_ERROR("The dimensions of vector X and vector Y are different. Impossible interpolation.");
  if (std::isnan(point)) return TQ_ERROR("Invalid point of interpolation. It's NAN ");
  const std::string name = method.cstring();
  if (name == "linear") {
    tqblas::Linear_interp interpolator(x, y);
    return interpolator.interp(point);
  }
  if (name == "neville") {
    if (degree < 1) return TQ_ERROR("Invalid degree for neville interpolator. It must be >=1 ");
    // degree + 1 points; the largest degree would overflow, and no table is that long anyway.
    const int points = degree == INT_MAX ? INT_MAX : degree + 1;
    tqblas::Poly_interp interpolator(x, y, points);
    return interpolator.interp(point);
  }
  return TQ_ERROR(
      "Invalid method of interpolation. The available method are: linear, or neville. NB: for neville case, it is "
      "usefull set the degree of polynomial interpolator ");
}

void fastlet_interp_1d() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_interp_1d");
  const FnInterp1D callable = [](const tqblas::CVector<double>& x, const tqblas::CVector<double>& y,
                                 const double& point, const tqcore::CAutoText<256>& method,
                                 const int& degree) -> tqcore::CExpected<double, tqcore::CError> {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_interp_1d::<lambda>::operator()");
    auto exp = interp1d(x, y, point, method, degree);
    if (!exp.isError()) return exp.get();
    const tqcore::CError error = exp.error();
    detail::PrintError(___ct, __LINE__, error);
    return error;
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_INTERP_1D, callable, ___ct);
}

void remove_fastlet_interp_1d() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_interp_1d");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_INTERP_1D, "fsr.fastletRemove(TQ_FASTLET_BLAS_INTERP_1D)", ___ct);
}

}  // namespace tq_en_blas
