#pragma once
// Derivative-free minimisation of a function of a one-row matrix of doubles: Powell's direction
// set method over line minimisations (golden-ratio bracketing, then Brent's method).
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "blas_dynamic_matrix.h"
#include "blas_matrix_utilities.h"
#include "blas_utilities.h"
#include "en_blas_fastlet.h"

namespace tqblas {

using PointMatrix = CMatrix<double, tqacc::SPixelF64>;
using Objective = std::function<double(const PointMatrix&)>;

namespace detail {
inline double At(const PointMatrix& m, uint64_t j) { return PixelToElement<double>(m[0][j]); }
inline void Put(PointMatrix& m, uint64_t j, double v) { m[0][j] = ElementToPixel<double, tqacc::SPixelF64>(v); }
// A one-layer REAL64 image in RAM as a matrix (unregistered).
inline tqcore::CExpected<bool> Make(PointMatrix& m, uint64_t rows, uint64_t columns, const tqcore::CCoreTrace& ___ct) {
  auto made = tq_en_blas::detail::ScratchImage(columns, rows, tqacc::REAL64, ___ct);
  if (made.isError()) return made.error();
  m = PointMatrix(made.get());
  return true;
}
}  // namespace detail

// The function along one line: x -> f(p + x·xi), over a work vector of its own.
struct F1dim {
  const PointMatrix& p;
  const PointMatrix& xi;
  const Objective& func;
  PointMatrix xt;
  double operator()(double x) {
    for (uint64_t j = 0; j < p.ncols(); ++j) detail::Put(xt, j, detail::At(p, j) + x * detail::At(xi, j));
    return func(xt);
  }
};

struct SMinimizerParameters {
  double tol = 3e-8;
  uint64_t brentIterations = 100;
  double cgold = 0.381966;
  double zeps = 2.220446049250313e-19;
  double gold = 1.618034;
  double glimit = 100.0;
  double tiny = 1e-20;
};

struct Brent {
  explicit Brent(const SMinimizerParameters& parameters) : par(parameters) {}
  SMinimizerParameters par;
  double ax = 0, bx = 0, cx = 0, fa = 0, fb = 0, fc = 0, xmin = 0, fmin = 0;

  template <typename F>
  void bracketMinimum(double a, double b, F& f) {
    using Ex = BlasExUtilities;
    ax = a;
    bx = b;
    fa = f(ax);
    fb = f(bx);
    if (fb > fa) {
      std::swap(ax, bx);
      std::swap(fb, fa);
    }
    cx = bx + par.gold * (bx - ax);
    fc = f(cx);
    double fu = 0;
    while (fb > fc) {
      const double r = (bx - ax) * (fb - fc);
      const double q = (bx - cx) * (fb - fa);
      double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * Ex::tqSIGN(std::max(std::fabs(q - r), par.tiny), q - r));
      const double ulim = bx + par.glimit * (cx - bx);
      if ((bx - u) * (u - cx) > 0.0) {
        fu = f(u);
        if (fu < fc) {
          ax = bx;
          bx = u;
          fa = fb;
          fb = fu;
          return;
        } else if (fu > fb) {
          cx = u;
          fc = fu;
          return;
        }
        u = cx + par.gold * (cx - bx);
        fu = f(u);
      } else if ((cx - u) * (u - ulim) > 0.0) {
        fu = f(u);
        if (fu < fc) {
          const double next = u + par.gold * (u - cx);
          bx = cx;
          cx = u;
          u = next;
          fb = fc;
          fc = fu;
          fu = f(u);
        }
      } else if ((u - ulim) * (ulim - cx) >= 0.0) {
        u = ulim;
        fu = f(u);
      } else {
        u = cx + par.gold * (cx - bx);
        fu = f(u);
      }
      ax = bx;
      bx = cx;
      cx = u;
      fa = fb;
      fb = fc;
      fc = fu;
    }
  }

  template <typename F>
  tqcore::CExpected<double> minimize(F& f) {
    TQ_TRACE_MODULE("blas_function_minimization");
    TQ_TRACE_SCOPE("tqblas::Brent::minimize");
    using Ex = BlasExUtilities;
    double a = std::min(ax, cx), b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (uint64_t iter = 0;; ++iter) {
      if (iter >= par.brentIterations) return TQ_ERROR("Too many iterations in brent");
      const double xm = 0.5 * (a + b);
      const double tol1 = par.tol * std::fabs(x) + par.zeps, tol2 = 2.0 * tol1;
      if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
        fmin = fx;
        xmin = x;
        return x;
      }
      bool golden = true;
      if (std::fabs(e) > tol1) {
        const double r = (x - w) * (fx - fv);
        double q = (x - v) * (fx - fw);
        double p = (x - v) * q - (x - w) * r;
        q = 2.0 * (q - r);
        if (q > 0.0) p = -p;
        q = std::fabs(q);
        const double etemp = e;
        e = d;
        if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
          golden = false;
          d = p / q;
          const double u = x + d;
          if (u - a < tol2 || b - u < tol2) d = Ex::tqSIGN(tol1, xm - x);
        }
      }
      if (golden) {
        e = (x >= xm) ? a - x : b - x;
        d = par.cgold * e;
      }
      const double u = std::fabs(d) >= tol1 ? x + d : x + Ex::tqSIGN(tol1, d);
      const double fu = f(u);
      if (fu <= fx) {
        if (u >= x) {
          a = x;
        } else {
          b = x;
        }
        v = w, w = x, x = u;
        fv = fw, fw = fx, fx = fu;
      } else {
        if (u < x) {
          a = u;
        } else {
          b = u;
        }
        if (fu <= fw || w == x) {
          v = w, w = u, fv = fw, fw = fu;
        } else if (fu <= fv || v == x || v == w) {
          v = u, fv = fu;
        }
      }
    }
  }
};

// Line minimisation along xi from p: p moves to the minimum, xi becomes the step.
struct Linemethod {
  PointMatrix p, xi;
  const Objective& func;
  uint64_t n = 0;
  SMinimizerParameters par;

  explicit Linemethod(const Objective& f) : func(f) {}

  tqcore::CExpected<double> linmin() {
    TQ_TRACE_MODULE("blas_function_minimization");
    TQ_TRACE_SCOPE("tqblas::Linemethod::linmin");
    F1dim f1{p, xi, func, PointMatrix()};
    if (auto exp = detail::Make(f1.xt, 1, n, ___ct); exp.isError()) return exp.error();
    Brent brent(par);
    brent.bracketMinimum(0.0, 1.0, f1);
    auto exp = brent.minimize(f1);
    if (exp.isError()) return exp.error();
    const double xmin = exp.get();
    for (uint64_t j = 0; j < n; ++j) {
      detail::Put(xi, j, detail::At(xi, j) * xmin);
      detail::Put(p, j, detail::At(p, j) + detail::At(xi, j));
    }
    return brent.fmin;
  }
};

struct Powell : Linemethod {
  uint64_t iter = 0;
  double fret = 0.0;
  double ftol = 3e-8;
  uint64_t iterations = 200;
  double tiny = 1e-25;

  explicit Powell(const Objective& f) : Linemethod(f) {}

  tqcore::CExpected<bool> minimize(const PointMatrix& start, PointMatrix& result) {
    TQ_TRACE_MODULE("blas_function_minimization");
    TQ_TRACE_SCOPE("tqblas::Powell::minimize");
    // A NIL start is the copy's error ("Input matrix is NIL.").
    if (start.isNIL()) return CMatrixUtilities::Copy(p, start);
    const uint64_t size = start.ncols();
    PointMatrix directions;
    if (auto exp = detail::Make(directions, size, size, ___ct); exp.isError()) return exp.error();
    for (uint64_t i = 0; i < size; ++i)
      for (uint64_t j = 0; j < size; ++j) directions[i][j] = ElementToPixel<double, tqacc::SPixelF64>(i == j ? 1.0 : 0.0);
    return minimize(start, directions, result);
  }

  tqcore::CExpected<bool> minimize(const PointMatrix& start, PointMatrix& directions, PointMatrix& result) {
    TQ_TRACE_MODULE("blas_function_minimization");
    TQ_TRACE_SCOPE("tqblas::Powell::minimize");
    n = start.ncols();
    PointMatrix pt, ptt;
    for (PointMatrix* m : {&p, &xi, &pt, &ptt})
      if (auto exp = detail::Make(*m, 1, n, ___ct); exp.isError()) return exp.error();
    if (auto exp = CMatrixUtilities::Copy(p, start); exp.isError()) return exp.error();
    fret = func(p);
    for (uint64_t j = 0; j < n; ++j) detail::Put(pt, j, detail::At(p, j));
    for (iter = 0;; ++iter) {
      const double fp = fret;
      uint64_t ibig = 0;
      double del = 0.0;
      for (uint64_t i = 0; i < n; ++i) {
        for (uint64_t j = 0; j < n; ++j) detail::Put(xi, j, PixelToElement<double>(directions[j][i]));
        const double fptt = fret;
        auto exp = linmin();
        if (exp.isError()) return exp.error();
        fret = exp.get();
        if (fptt - fret > del) {
          del = fptt - fret;
          ibig = i + 1;
        }
      }
      if (2.0 * (fp - fret) <= ftol * (std::fabs(fp) + std::fabs(fret)) + tiny) {
        auto row = result[0];
        for (uint64_t j = 0; j < n; ++j) row[j] = ElementToPixel<double, tqacc::SPixelF64>(detail::At(p, j));
        return true;
      }
      if (iter == iterations) return TQ_ERROR("powell exceeding maximum iterations.");
      for (uint64_t j = 0; j < n; ++j) {
        detail::Put(ptt, j, 2.0 * detail::At(p, j) - detail::At(pt, j));
        detail::Put(xi, j, detail::At(p, j) - detail::At(pt, j));
        detail::Put(pt, j, detail::At(p, j));
      }
      const double fptt = func(ptt);
      if (fptt < fp) {
        const double t = 2.0 * (fp - 2.0 * fret + fptt) * (fp - fret - del) * (fp - fret - del) - del * (fp - fptt) * (fp - fptt);
        if (t < 0.0) {
          auto exp = linmin();
          if (exp.isError()) return exp.error();
          fret = exp.get();
          for (uint64_t j = 0; j < n; ++j) {
            directions[j][ibig - 1] = directions[j][n - 1];
            directions[j][n - 1] = ElementToPixel<double, tqacc::SPixelF64>(detail::At(xi, j));
          }
        }
      }
    }
  }
};

}  // namespace tqblas
