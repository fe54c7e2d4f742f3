// Cubic spline interpolation of state vectors.
#include "improc_cspline.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "core_trace.h"

TQ_TRACE_MODULE("improc_cspline");

// Visibility comes from the header's declaration.
template class tqcore::CArray<tqmath::Vec<double, 4>, 256>;

namespace tqimproc {

namespace {
constexpr double kFreeEnd = 9.9e98;
constexpr const char* kBadSizes = "(m_sN < 2 || m_iMm<2 || m_iMm>m_sN)";
}  // namespace

// The arrays start zeroed, so no evaluation ever reads uninitialised memory.
CInterpolator::CInterpolator() { m_arrSamples.clear(std::function<tqmath::Vec<double, 4>()>()); }
CInterpolator::CInterpolator(const CInterpolator& other) = default;
CInterpolator& CInterpolator::operator=(const CInterpolator& other) = default;
CInterpolator::~CInterpolator() = default;

CCSpline::CCSpline() : m_sN(0), m_iMm(0), m_iLastIndex(0), m_iCorrelated(0), m_iCorrelationDistance(0) {
  m_arrDeriv2.clear(std::function<tqmath::Vec<double, 4>()>());
}

CCSpline::CCSpline(const CStateVectors& samples, uint64_t n, int mm, const tqmath::Vec<double, 3>& d0,
                   const tqmath::Vec<double, 3>& dn)
    : m_sN(n), m_iMm(mm), m_iLastIndex(0), m_iCorrelated(0) {
  m_arrSamples = samples;
  const int root = static_cast<int>(std::pow(static_cast<double>(n), 0.25));
  m_iCorrelationDistance = root < 1 ? root : 1;
  m_arrDeriv2.clear(std::function<tqmath::Vec<double, 4>()>());
  for (unsigned c = 0; c < 3; ++c) setderiv2(samples, d0, dn, c);
}

CCSpline::CCSpline(const CCSpline& other) = default;
CCSpline& CCSpline::operator=(const CCSpline& other) = default;
CCSpline::~CCSpline() = default;

int CCSpline::block(int jl) {
  m_iCorrelated = std::abs(jl - m_iLastIndex) <= m_iCorrelationDistance ? 1 : 0;
  m_iLastIndex = jl;
  int j = jl - (m_iMm - 2) / 2;
  const int last = static_cast<int>(m_sN) - m_iMm;
  if (j > last) j = last;
  return j < 0 ? 0 : j;
}

bool CCSpline::searchable(const tqcore::CCoreTrace& ___ct) const {
  if (m_sN < 2 || m_iMm < 2 || static_cast<uint64_t>(m_iMm) > m_sN) {
    ___ct.logE(nullptr, "C=%s R=%s", kBadSizes, "0");
    return false;
  }
  return true;
}

double CCSpline::time(int i) const { return m_arrSamples.at(static_cast<size_t>(i)).m_v[3]; }

int CCSpline::bisect(double t, int jl, int ju, bool ascending) const {
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    if ((t >= time(jm)) == ascending) jl = jm;
    else ju = jm;
  }
  return jl;
}

int CCSpline::locate(double t) {
  TQ_TRACE_SCOPE("tqimproc::CCSpline::locate");
  if (!searchable(___ct)) return 0;
  const int n = static_cast<int>(m_sN);
  return block(bisect(t, 0, n - 1, time(n - 1) >= time(0)));
}

int CCSpline::hunt(double t) {
  TQ_TRACE_SCOPE("tqimproc::CCSpline::hunt");
  if (!searchable(___ct)) return 0;
  const int n = static_cast<int>(m_sN);
  const bool ascending = time(n - 1) >= time(0);
  int jl = m_iLastIndex, ju = 0, step = 1;
  if (jl < 0 || jl > n - 1) {
    jl = 0;
    ju = n - 1;
  } else if ((t >= time(jl)) == ascending) {
    for (;;) {
      ju = jl + step;
      if (ju >= n - 1) {
        ju = n - 1;
        break;
      }
      if ((t < time(ju)) == ascending) break;
      jl = ju;
      step += step;
    }
  } else {
    ju = jl;
    for (;;) {
      jl = jl - step;
      if (jl <= 0) {
        jl = 0;
        break;
      }
      if ((t >= time(jl)) == ascending) break;
      ju = jl;
      step += step;
    }
  }
  return block(bisect(t, jl, ju, ascending));
}

tqmath::Vec<double, 3> CCSpline::m_interp(const double& t) {
  const int j = (1 == m_iCorrelated) ? hunt(t) : locate(t);
  return rawinterp(j, t);
}

tqmath::Vec<double, 3> CCSpline::rawinterp(const int& j, const double& t) {
  TQ_TRACE_SCOPE("tqimproc::CCSpline::rawinterp");
  tqmath::Vec<double, 3> y{0.0, 0.0, 0.0};
  const size_t lo = static_cast<size_t>(j);
  const auto& s0 = m_arrSamples.at(lo);
  const auto& s1 = m_arrSamples.at(lo + 1);
  // Fewer than two samples hold no interval at all: the same answer as a zero-width one.
  const double h = (m_sN < 2) ? 0.0 : s1.m_v[3] - s0.m_v[3];
  if (0.0 == h) {
    ___ct.logE(nullptr, "C=%s R=%s", "h == 0.0", "y");
    return y;
  }
  const double a = (s1.m_v[3] - t) / h;
  const double b = (t - s0.m_v[3]) / h;
  const auto& d0 = m_arrDeriv2.at(lo);
  const auto& d1 = m_arrDeriv2.at(lo + 1);
  for (int c = 0; c < 3; ++c) {
    y.m_v[c] = a * s0.m_v[c] + b * s1.m_v[c] + ((a * a * a - a) * d0.m_v[c] + (b * b * b - b) * d1.m_v[c]) * (h * h) / 6.0;
  }
  return y;
}

void CCSpline::setderiv2(const CStateVectors& samples, const tqmath::Vec<double, 3>& d0,
                         const tqmath::Vec<double, 3>& dn, unsigned c) {
  TQ_TRACE_SCOPE("tqimproc::CCSpline::setderiv2");
  if (m_sN <= 1) {
    ___ct.logE(nullptr, "C=%s R=%s", "(m <= 1)", "");
    return;
  }
  const size_t n = static_cast<size_t>(m_sN);
  const auto t = [&samples](size_t i) { return samples.at(i).m_v[3]; };
  const auto y = [&samples, c](size_t i) { return samples.at(i).m_v[c]; };
  const auto s = [this, c](size_t i) -> double& { return m_arrDeriv2.at(i).m_v[c]; };
  tqcore::CArray<tqmath::Vec<double, 4>, 255> work;
  const auto u = [&work, c](size_t i) -> double& { return work.at(i).m_v[c]; };

  if (d0.m_v[c] > kFreeEnd) {
    s(0) = u(0) = 0.0;
  } else {
    s(0) = -0.5;
    u(0) = (3.0 / (t(1) - t(0))) * ((y(1) - y(0)) / (t(1) - t(0)) - d0.m_v[c]);
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    const double sig = (t(i) - t(i - 1)) / (t(i + 1) - t(i - 1));
    const double p = sig * s(i - 1) + 2.0;
    s(i) = (sig - 1.0) / p;
    u(i) = (y(i + 1) - y(i)) / (t(i + 1) - t(i)) - (y(i) - y(i - 1)) / (t(i) - t(i - 1));
    u(i) = (6.0 * u(i) / (t(i + 1) - t(i - 1)) - sig * u(i - 1)) / p;
  }
  double q = 0.0, v = 0.0;
  if (!(dn.m_v[c] > kFreeEnd)) {
    q = 0.5;
    v = (3.0 / (t(n - 1) - t(n - 2))) * (dn.m_v[c] - (y(n - 1) - y(n - 2)) / (t(n - 1) - t(n - 2)));
  }
  s(n - 1) = (v - q * u(n - 2)) / (q * s(n - 2) + 1.0);
  for (size_t k = n - 1; k-- > 0;) s(k) = s(k) * s(k + 1) + u(k);
}

}  // namespace tqimproc
