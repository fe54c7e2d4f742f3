#pragma once
// tqblas::QRdcmp: Householder QR factorisation A = Q·R of a square matrix of doubles with Qᵀ
// and R kept explicitly, back substitution R·x = b, and the rank-one change of Q·R into
// Q·(R + u·vᵀ) by plane rotations (no new factorisation). The Broyden solver reads the
// members directly.
#include <cstdint>

#include "acc_pixel_types.h"
#include "blas_dynamic_matrix.h"
#include "blas_dynamic_vector.h"
#include "blas_export.h"

namespace tqblas {

class TQBLAS_API QRdcmp {
 public:
  // Factorises the n×n matrix a (n = its number of rows).
  explicit QRdcmp(const CMatrix<double, tqacc::SPixelF64>& a);
  QRdcmp(const QRdcmp&) = delete;
  QRdcmp& operator=(const QRdcmp&) = delete;

  // R·x = b; b and x may be one vector. A singular factorisation logs a line and divides by
  // its zero pivot.
  void rsolve(const CVector<double>& b, CVector<double>& x);
  // Q·R becomes Q·(R + u·vᵀ).
  void rank1update(const CVector<double>& u, const CVector<double>& v);
  // The rotation made from (a, b) applied to rows i and i+1 of R and of Qᵀ.
  void planerot(int i, double a, double b);

  int32_t n;
  CMatrix<double, tqacc::SPixelF64> qt;
  CMatrix<double, tqacc::SPixelF64> r;
  bool sing = false;
};

}  // namespace tqblas
