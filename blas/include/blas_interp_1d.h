#pragma once
// One-dimensional interpolation over monotonic tables (ascending or descending). The
// interpolators point into the caller's vectors, which must outlive them unchanged.
#include "blas_dynamic_vector.h"
#include "blas_export.h"
#include "core_expected.h"

namespace tqblas {

struct TQBLAS_API Base_interp {
  int m_iN;
  int m_iBlockSize;
  int m_iLastIndex;
  int m_iCorrelated;
  int m_iCorrelationDistance;
  const double* m_pX;
  const double* m_pY;
  // Size of the y table; a y shorter than x makes every search a size error.
  int m_iYN;

  // An empty x is accepted; every query then answers a size error.
  Base_interp(const CVector<double>& x, const double* y, int m);

  tqcore::CExpected<double> interp(double x);
  // First index of the block of m_iBlockSize points to use for x, between 0 and n - mm;
  // hunt starts from the previous answer, locate bisects the whole table.
  tqcore::CExpected<int> hunt(double x);
  tqcore::CExpected<int> locate(double x);
  virtual tqcore::CExpected<double> rawinterp(int jlo, double x) = 0;

 protected:
  bool badSize() const;
  int finishSearch(int jl);
};

struct TQBLAS_API Linear_interp : Base_interp {
  Linear_interp(const CVector<double>& x, const CVector<double>& y);
  tqcore::CExpected<double> rawinterp(int j, double x) override;
};

// Neville's algorithm over mm neighbouring points (a polynomial of degree mm - 1).
struct TQBLAS_API Poly_interp : Base_interp {
  double m_dLastCorrection;
  Poly_interp(const CVector<double>& x, const CVector<double>& y, int m);
  tqcore::CExpected<double> rawinterp(int jl, double x) override;
};

}  // namespace tqblas
