#pragma once
// Small numeric helpers shared by the linear-algebra code.
#include <string>

#include "blas_dynamic_vector.h"
#include "blas_export.h"

namespace tqblas {

class TQBLAS_API BlasExUtilities {
 public:
  BlasExUtilities& operator=(const BlasExUtilities&) { return *this; }
  BlasExUtilities& operator=(BlasExUtilities&&) { return *this; }

  // |a| with the sign of b; -0.0 counts as positive, a NaN b as negative.
  static double tqSIGN(double a, double b);
  // sqrt(a² + b²) without destructive overflow or underflow.
  static double pythag(double a, double b);
  // The title, one " %e" line per element and an empty line, on the console's error channel.
  static void vec_show(CVector<double>& v, const std::string& title);
};

}  // namespace tqblas
