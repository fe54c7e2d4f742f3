#pragma once
// Cubic splines of time-stamped state vectors: up to 256 samples (x, y, z, t), one natural or
// clamped cubic spline per coordinate, evaluated at any time (extrapolating beyond the ends).
#include <cstdint>

#include "core_array.h"
#include "core_trace.h"
#include "improc_export.h"
#include "math_vec_inlines.h"

// The sample array is instantiated once, in this library.
extern template class TQIMPROC_API tqcore::CArray<tqmath::Vec<double, 4>, 256>;

namespace tqimproc {

using CStateVectors = tqcore::CArray<tqmath::Vec<double, 4>, 256>;

// Holds the samples: components 0 to 2 a state vector, component 3 its time.
class TQIMPROC_API CInterpolator {
 public:
  static constexpr uint64_t kDIM_ARRAY_STATE_VECTOR = 256;
  CInterpolator();
  CInterpolator(const CInterpolator& other);
  CInterpolator& operator=(const CInterpolator& other);
  ~CInterpolator();

  CStateVectors m_arrSamples;
};

class TQIMPROC_API CCSpline : public CInterpolator {
 public:
  // An empty spline (no samples; evaluations give the zero vector).
  CCSpline();
  // n samples in time order (ascending or descending), mm points per interpolation block (2:
  // the interval holding the query). d0 and dn are the first derivatives at the first and the
  // last sample; a component above 9.9e98 asks for a free end for that coordinate.
  CCSpline(const CStateVectors& samples, uint64_t n, int mm, const tqmath::Vec<double, 3>& d0,
           const tqmath::Vec<double, 3>& dn);
  CCSpline(const CCSpline& other);
  CCSpline& operator=(const CCSpline& other);
  ~CCSpline();

  // Block start for time t: hunt starts next to the last interval found, locate bisects.
  int hunt(double t);
  int locate(double t);
  tqmath::Vec<double, 3> m_interp(const double& t);
  tqmath::Vec<double, 3> rawinterp(const int& j, const double& t);
  void setderiv2(const CStateVectors& samples, const tqmath::Vec<double, 3>& d0, const tqmath::Vec<double, 3>& dn,
                 unsigned c);

  uint64_t m_sN;
  int m_iMm;
  int m_iLastIndex;
  int m_iCorrelated;
  int m_iCorrelationDistance;
  CStateVectors m_arrDeriv2;

 private:
  bool searchable(const tqcore::CCoreTrace& ___ct) const;  // logs and answers false for bad sizes
  double time(int i) const;
  int bisect(double t, int jl, int ju, bool ascending) const;
  int block(int jl);
};

}  // namespace tqimproc
