#pragma once
// Small numeric helpers shared by the linear-algebra code.
#include <string>

#include "acc_pixel_types.h"
#include "blas_dynamic_matrix.h"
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
  // The title, "nrows: ", "ncols: ", one line of " %e" fields per row and an empty line, on the
  // console's error channel. Rows are read only, so matrices over read-only images work.
  static void matrix_show(CMatrix<double, tqacc::SPixelF64>& m, const std::string& title);
  // True when every pair m(j, k), m(k, j) differs by less than 2^-52 (absolute), or both are
  // NaN, or both are infinite. An empty or non-square matrix is the report "Illegal Matrix".
  static bool symMatCheck(CMatrix<double, tqacc::SPixelF64>& m);
};

}  // namespace tqblas
