#include "blas_interp_1d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("blas_interp_1d");

namespace tqblas {

namespace {
int CorrelationDistance(int n) {
  if (n <= 0) return 0;
  return std::min(1, static_cast<int>(std::pow(static_cast<double>(n), 0.25)));
}
// Narrows [jl, ju] to the interval holding x in the table's direction.
int Bisect(const double* xs, int jl, int ju, double x, bool ascnd) {
  while (ju - jl > 1) {
    const int jm = (ju + jl) >> 1;
    if ((x >= xs[jm]) == ascnd)
      jl = jm;
    else
      ju = jm;
  }
  return jl;
}
const double* FirstOrNull(const CVector<double>& v) { return v.size() > 0 ? &v[0] : nullptr; }
}  // namespace

Base_interp::Base_interp(const CVector<double>& x, const double* y, int m)
    : m_iN(static_cast<int>(x.size())),
      m_iBlockSize(m),
      m_iLastIndex(0),
      m_iCorrelated(0),
      m_iCorrelationDistance(CorrelationDistance(static_cast<int>(x.size()))),
      m_pX(FirstOrNull(x)),
      m_pY(y),
      m_iYN(m_iN) {}

bool Base_interp::badSize() const {
  return m_iN < 2 || m_iBlockSize < 2 || m_iBlockSize > m_iN || m_iYN < m_iN;
}

int Base_interp::finishSearch(int jl) {
  m_iCorrelated = std::abs(jl - m_iLastIndex) <= m_iCorrelationDistance ? 1 : 0;
  m_iLastIndex = jl;
  return std::max(0, std::min(m_iN - m_iBlockSize, jl - ((m_iBlockSize - 2) / 2)));
}

tqcore::CExpected<int> Base_interp::locate(double x) {
  TQ_TRACE_SCOPE("tqblas::Base_interp::locate");
  if (badSize())
    return tqcore::CExpected<int>(TQ_ERROR("locate size error"));
  const bool ascnd = m_pX[m_iN - 1] >= m_pX[0];
  int ju = m_iN - 1, jl = 0;
  return finishSearch(Bisect(m_pX, jl, ju, x, ascnd));
}

tqcore::CExpected<int> Base_interp::hunt(double x) {
  TQ_TRACE_SCOPE("tqblas::Base_interp::hunt");
  if (badSize())
    return tqcore::CExpected<int>(TQ_ERROR("hunt size error"));
  const bool ascnd = m_pX[m_iN - 1] >= m_pX[0];
  int jl = m_iLastIndex, ju = 0, inc = 1;
  if (jl < 0 || jl > m_iN - 1) {
    jl = 0;
    ju = m_iN - 1;
  } else if ((x >= m_pX[jl]) == ascnd) {
    for (;;) {
      ju = jl + inc;
      if (ju >= m_iN - 1) {
        ju = m_iN - 1;
        break;
      }
      if ((x < m_pX[ju]) == ascnd) break;
      jl = ju;
      inc += inc;
    }
  } else {
    ju = jl;
    for (;;) {
      jl = jl - inc;
      if (jl <= 0) {
        jl = 0;
        break;
      }
      if ((x >= m_pX[jl]) == ascnd) break;
      ju = jl;
      inc += inc;
    }
  }
  return finishSearch(Bisect(m_pX, jl, ju, x, ascnd));
}

tqcore::CExpected<double> Base_interp::interp(double x) {
  TQ_TRACE_SCOPE("tqblas::Base_interp::interp");
  auto hunted = hunt(x);
  if (hunted.isError()) return tqcore::CExpected<double>(hunted.error());
  auto located = locate(x);
  if (located.isError()) return tqcore::CExpected<double>(located.error());
  return rawinterp(m_iCorrelated ? hunted.get() : located.get(), x);
}

Linear_interp::Linear_interp(const CVector<double>& x, const CVector<double>& y) : Base_interp(x, FirstOrNull(y), 2) {
  m_iYN = static_cast<int>(y.size());
}

tqcore::CExpected<double> Linear_interp::rawinterp(int j, double x) {
  TQ_TRACE_SCOPE("tqblas::Linear_interp::rawinterp");
  if (m_pX[j] == m_pX[j + 1]) return m_pY[j];
  return ((x - m_pX[j]) / (m_pX[j + 1] - m_pX[j])) * (m_pY[j + 1] - m_pY[j]) + m_pY[j];
}

Poly_interp::Poly_interp(const CVector<double>& x, const CVector<double>& y, int m)
    : Base_interp(x, FirstOrNull(y), m), m_dLastCorrection(0.0) {
  m_iYN = static_cast<int>(y.size());
}

tqcore::CExpected<double> Poly_interp::rawinterp(int jl, double x) {
  TQ_TRACE_SCOPE("tqblas::Poly_interp::rawinterp");
  const int mm = m_iBlockSize;
  const double* xa = m_pX + jl;
  const double* ya = m_pY + jl;
  // Work space is local (on the stack for the usual small blocks): the results equal those of
  // registered work vectors, without registry traffic or an allocation per evaluation.
  constexpr int kSTACK_POINTS = 32;
  double stackWork[2 * kSTACK_POINTS];
  std::vector<double> heapWork;
  double* c = stackWork;
  if (mm > kSTACK_POINTS) {
    heapWork.resize(2 * static_cast<size_t>(mm));
    c = heapWork.data();
  }
  double* d = c + mm;
  std::copy(ya, ya + mm, c);
  std::copy(ya, ya + mm, d);
  int ns = 0;
  double dif = std::fabs(x - xa[0]);
  for (int i = 0; i < mm; ++i) {
    const double dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
  }
  double y = ya[ns--];
  for (int m = 1; m < mm; ++m) {
    for (int i = 0; i < mm - m; ++i) {
      const double ho = xa[i] - x;
      const double hp = xa[i + m] - x;
      const double w = c[i + 1] - d[i];
      double den = ho - hp;
      if (den == 0.0) return tqcore::CExpected<double>(TQ_ERROR("Poly_interp error"));
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    const double dy = (2 * (ns + 1) < (mm - m)) ? c[ns + 1] : d[ns--];
    y += dy;
    m_dLastCorrection = dy;
  }
  return y;
}

}  // namespace tqblas
