#pragma once
// Small numeric helpers shared by the linear-algebra code.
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
};

}  // namespace tqblas
