#pragma once
// tqblas::broydn: a root of n nonlinear equations F(x) = 0 by Broyden's method, the Jacobian
// taken by forward differences at each restart and kept as a QR factorisation changed by
// rank-one updates in between, every step globalised by the backtracking line search
// tqblas::lnsrch on f(x) = ½·F(x)·F(x).
//
// func takes a const CVector<double>& of n elements and returns the n residuals, either as a
// CVector<double> or as a CExpected<CVector<double>>; an error of func ends the run with that
// error, x keeping the last accepted point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "acc_pixel_types.h"
#include "blas_dynamic_matrix.h"
#include "blas_dynamic_vector.h"
#include "blas_export.h"
#include "blas_qrdcmp.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqblas {

namespace detail {

// The one trace module of the solver's templates, whatever their instances.
TQBLAS_API tqcore::CCoreTraceModule& NonlinearSystemModule();

inline constexpr double kBROYDN_EPS = 2.220446049250313e-16;

template <typename T>
struct IsExpectedVector : std::false_type {};
template <>
struct IsExpectedVector<tqcore::CExpected<CVector<double>, tqcore::CError>> : std::true_type {};

// F(x) as an error-or-value, whatever form func returns it in.
template <typename F>
tqcore::CExpected<CVector<double>, tqcore::CError> Residuals(F& func, const CVector<double>& x) {
  using R = std::decay_t<decltype(func(x))>;
  if constexpr (IsExpectedVector<R>::value) {
    return func(x);
  } else {
    static_assert(std::is_same_v<R, CVector<double>>, "func returns CVector<double> or CExpected of it");
    return tqcore::CExpected<CVector<double>, tqcore::CError>(func(x));
  }
}

// The merit function f(x) = ½·Σ F_i(x)²; r keeps F at the point of its last evaluation.
template <typename F>
struct NRfmin {
  F& func;
  CVector<double> r;

  tqcore::CExpected<double, tqcore::CError> operator()(const CVector<double>& x) {
    auto exp = Residuals(func, x);
    if (exp.isError()) return exp.error();
    r = std::move(exp.get());
    double sum = 0.0;
    for (uint64_t i = 0; i < x.size(); ++i) sum += r[i] * r[i];
    return 0.5 * sum;
  }
};

// Forward-difference Jacobian at x, with r = F(x) given: row i equation i, column j unknown j.
template <typename F>
tqcore::CExpected<bool, tqcore::CError> Jacobian(F& func, const CVector<double>& x, const CVector<double>& r,
                                                 CMatrix<double, tqacc::SPixelF64>& jac) {
  const uint64_t n = x.size();
  CVector<double> xh = CVector<double>::From(x);
  for (uint64_t j = 0; j < n; ++j) {
    const double v = xh[j];
    double h = 1.0e-8 * std::fabs(v);
    if (h == 0.0) h = 1.0e-8;
    xh[j] = v + h;
    h = xh[j] - v;
    auto fj = Residuals(func, xh);
    if (fj.isError()) return fj.error();
    xh[j] = v;
    const CVector<double>& col = fj.get();
    for (uint64_t i = 0; i < n; ++i) jac[i][j].f8Px = (col[i] - r[i]) / h;
  }
  return true;
}

inline double MaxAbs(const CVector<double>& v) {
  double m = 0.0;
  for (uint64_t i = 0; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

}  // namespace detail

// Backtracking line search from x_prev along p (shortened in place to maxstep): x and f get the
// accepted point and its merit value; check = true when no point lowered f enough (x = x_prev).
template <typename F>
tqcore::CExpected<bool, tqcore::CError> lnsrch(const CVector<double>& xold, double fold, const CVector<double>& g,
                                              CVector<double>& p, CVector<double>& x, double& f, double stpmax,
                                              bool& check, detail::NRfmin<F>& merit) {
  ::tqcore::CCoreTraceModule& ___cm = detail::NonlinearSystemModule();
  TQ_TRACE_SCOPE("tqblas::lnsrch");
  constexpr double kALF = 1.0e-4;
  const uint64_t n = xold.size();
  check = false;
  double sum = 0.0;
  for (uint64_t i = 0; i < n; ++i) sum += p[i] * p[i];
  sum = std::sqrt(sum);
  if (sum > stpmax)
    for (uint64_t i = 0; i < n; ++i) p[i] *= stpmax / sum;
  double slope = 0.0;
  for (uint64_t i = 0; i < n; ++i) slope += g[i] * p[i];
  // A NaN slope is refused as well: no step length could be accepted along it.
  if (n == 0 || !(slope < 0.0)) return TQ_ERROR("Roundoff problem in lnsrch.");
  double test = 0.0;
  for (uint64_t i = 0; i < n; ++i) test = std::max(test, std::fabs(p[i]) / std::max(std::fabs(xold[i]), 1.0));
  const double alamin = detail::kBROYDN_EPS / test;
  double alam = 1.0, alam2 = 0.0, f2 = 0.0;
  for (;;) {
    for (uint64_t i = 0; i < n; ++i) x[i] = xold[i] + alam * p[i];
    auto expF = merit(x);
    if (expF.isError()) {
      for (uint64_t i = 0; i < n; ++i) x[i] = xold[i];
      return expF.error();
    }
    f = expF.get();
    if (alam < alamin) {
      for (uint64_t i = 0; i < n; ++i) x[i] = xold[i];
      check = true;
      return true;
    }
    if (f <= fold + kALF * alam * slope) return true;
    double tmplam = 0.0;
    if (alam == 1.0) {
      tmplam = -slope / (2.0 * (f - fold - slope));
    } else {
      const double rhs1 = f - fold - alam * slope;
      const double rhs2 = f2 - fold - alam2 * slope;
      const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
      const double b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
      if (a == 0.0) {
        tmplam = -slope / (2.0 * b);
      } else {
        const double disc = b * b - 3.0 * a * slope;
        if (disc < 0.0)
          tmplam = 0.5 * alam;
        else if (b <= 0.0)
          tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
        else
          tmplam = -slope / (b + std::sqrt(disc));
      }
      tmplam = std::min(tmplam, 0.5 * alam);
    }
    alam2 = alam;
    f2 = f;
    // max(0.1·λ, λt): a NaN λt (F gave NaN) falls back to 0.1·λ, so the search still ends.
    alam = std::max(0.1 * alam, tmplam);
  }
}

// x: start on entry, the root (or the last point reached) on return. check: false at a root by
// the function or step test, true when the line search could not lower f (maybe a local
// minimum). Errors: "singular update in broydn", "MAXITS exceeded in broydn", the line
// search's "Roundoff problem in lnsrch." and func's own.
template <typename F>
tqcore::CExpected<bool, tqcore::CError> broydn(CVector<double>& x, bool& check, F& func) {
  ::tqcore::CCoreTraceModule& ___cm = detail::NonlinearSystemModule();
  TQ_TRACE_SCOPE("tqblas::broydn");
  using Matrix = CMatrix<double, tqacc::SPixelF64>;
  constexpr int kMAXITS = 200;
  constexpr double kTOLF = 1.0e-8, kTOLF_START = 1.0e-10, kTOLMIN = 1.0e-12, kSTPMX = 100.0;
  constexpr double kTOLX = detail::kBROYDN_EPS;
  const uint64_t n = x.size();
  auto vec = [n] { return CVector<double>::Empty(n, 0.0); };
  CVector<double> xold = vec(), fvcold = vec(), g = vec(), p = vec(), s = vec(), t = vec(), w = vec();
  detail::NRfmin<F> merit{func, vec()};
  auto expF = merit(x);
  if (expF.isError()) return expF.error();
  double f = expF.get();
  if (detail::MaxAbs(merit.r) < kTOLF_START) {
    check = false;
    return true;
  }
  double sum = 0.0;
  for (uint64_t i = 0; i < n; ++i) sum += x[i] * x[i];
  const double stpmax = kSTPMX * std::max(std::sqrt(sum), static_cast<double>(n));
  bool restrt = true;
  std::unique_ptr<QRdcmp> qr;
  for (int its = 1; its <= kMAXITS; ++its) {
    if (restrt) {
      Matrix jac = Matrix::Empty(n, n, 0.0);
      auto expJ = detail::Jacobian(func, x, merit.r, jac);
      if (expJ.isError()) return expJ.error();
      qr = std::make_unique<QRdcmp>(jac);
      if (qr->sing) {
        Matrix one = Matrix::Empty(n, n, 0.0);
        for (uint64_t i = 0; i < n; ++i) one[i][i].f8Px = 1.0;
        qr = std::make_unique<QRdcmp>(one);
      }
    } else {
      for (uint64_t i = 0; i < n; ++i) s[i] = x[i] - xold[i];
      for (uint64_t i = 0; i < n; ++i) {
        double sm = 0.0;
        for (uint64_t j = 0; j < n; ++j) sm += qr->r[i][j].f8Px * s[j];
        t[i] = sm;
      }
      bool skip = true;
      for (uint64_t i = 0; i < n; ++i) {
        double sm = 0.0;
        for (uint64_t j = 0; j < n; ++j) sm += qr->qt[j][i].f8Px * t[j];
        w[i] = merit.r[i] - fvcold[i] - sm;
        if (std::fabs(w[i]) >= kTOLX * (std::fabs(merit.r[i]) + std::fabs(fvcold[i])))
          skip = false;
        else
          w[i] = 0.0;
      }
      if (!skip) {
        for (uint64_t i = 0; i < n; ++i) {
          double sm = 0.0;
          for (uint64_t j = 0; j < n; ++j) sm += qr->qt[i][j].f8Px * w[j];
          t[i] = sm;
        }
        double den = 0.0;
        for (uint64_t i = 0; i < n; ++i) den += s[i] * s[i];
        for (uint64_t i = 0; i < n; ++i) s[i] /= den;
        qr->rank1update(t, s);
        if (qr->sing) return TQ_ERROR("singular update in broydn");
      }
    }
    for (uint64_t i = 0; i < n; ++i) {
      double sm = 0.0;
      for (uint64_t j = 0; j < n; ++j) sm += qr->qt[i][j].f8Px * merit.r[j];
      p[i] = -sm;
    }
    for (uint64_t i = n; i-- > 0;) {
      double sm = 0.0;
      for (uint64_t j = 0; j <= i; ++j) sm -= qr->r[j][i].f8Px * p[j];
      g[i] = sm;
    }
    for (uint64_t i = 0; i < n; ++i) {
      xold[i] = x[i];
      fvcold[i] = merit.r[i];
    }
    const double fold = f;
    qr->rsolve(p, p);
    double slope = 0.0;
    for (uint64_t i = 0; i < n; ++i) slope += g[i] * p[i];
    if (slope >= 0.0) {
      restrt = true;
      continue;
    }
    auto expL = lnsrch(xold, fold, g, p, x, f, stpmax, check, merit);
    if (expL.isError()) return expL.error();
    if (detail::MaxAbs(merit.r) < kTOLF) {
      check = false;
      return true;
    }
    if (check) {
      if (restrt) return true;
      double test = 0.0;
      const double den = std::max(f, 0.5 * static_cast<double>(n));
      for (uint64_t i = 0; i < n; ++i) test = std::max(test, std::fabs(g[i]) * std::max(std::fabs(x[i]), 1.0) / den);
      if (test < kTOLMIN) return true;
      restrt = true;
    } else {
      restrt = false;
      double test = 0.0;
      for (uint64_t i = 0; i < n; ++i)
        test = std::max(test, std::fabs(x[i] - xold[i]) / std::max(std::fabs(x[i]), 1.0));
      if (test < kTOLX) return true;
    }
  }
  return TQ_ERROR("MAXITS exceeded in broydn");
}

}  // namespace tqblas
