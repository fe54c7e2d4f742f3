// BLAS::SVD: A = U·diag(w)·Vᵀ by Golub–Reinsch (Householder bidiagonalisation, accumulation of
// both transformations, implicit-shift QR sweeps), then the singular values sorted
// non-increasing with their columns and each column pair given its sign.
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "blas_utilities.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_svd");

namespace tq_en_blas {

namespace {

using Ex = tqblas::BlasExUtilities;

// The arithmetic of the decomposition in T: operations of two T values stay in T, a double
// operand makes the operation double, and every stored result is converted back to T. Integers
// compute exactly in 64 bits; a result outside 32 bits, a zero divisor or a double outside the
// range ends the routine (bad()).
template <typename T>
struct SSvdArith {
  bool bad = false;
  T add(T a, T b) { return a + b; }
  T sub(T a, T b) { return a - b; }
  T mul(T a, T b) { return a * b; }
  T div(T a, T b) { return a / b; }
  T neg(T a) { return -a; }
  T abs(T a) { return std::fabs(a); }
  double sqrt(T a) { return static_cast<double>(std::sqrt(a)); }
  T cast(double v) { return static_cast<T>(v); }
};
template <>
struct SSvdArith<int> {
  bool bad = false;
  int fit(int64_t v) {
    if (v < INT_MIN || v > INT_MAX) {
      bad = true;
      return 0;
    }
    return static_cast<int>(v);
  }
  int add(int a, int b) { return fit(int64_t(a) + b); }
  int sub(int a, int b) { return fit(int64_t(a) - b); }
  int mul(int a, int b) { return fit(int64_t(a) * b); }
  int div(int a, int b) {
    if (b == 0) {
      bad = true;
      return 0;
    }
    return fit(int64_t(a) / b);
  }
  int neg(int a) { return fit(-int64_t(a)); }
  int abs(int a) { return fit(a < 0 ? -int64_t(a) : int64_t(a)); }
  double sqrt(int a) { return std::sqrt(static_cast<double>(a)); }
  int cast(double v) {
    if (!(v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0)) {
      bad = true;
      return 0;
    }
    return static_cast<int>(v);
  }
};

// Row views of a matrix fetched once, element access through them.
template <typename T>
class CRows {
 public:
  explicit CRows(Matrix<T>& m) {
    for (uint64_t r = 0; r < m.nrows(); ++r) m_rows.push_back(m[r]);
  }
  T operator()(uint64_t r, uint64_t c) const { return Get<T>(m_rows[r], c); }
  void set(uint64_t r, uint64_t c, T v) { Set<T>(m_rows[r], c, v); }

 private:
  std::vector<tqcore::CPointerRange<typename SElement<T>::Pixel>> m_rows;
};

}  // namespace

template <typename T>
Result decompose(uint64_t m, Matrix<T>& aMatrix, Matrix<T>& vMatrix, Matrix<T>& wMatrix, T eps) {
  TQ_TRACE_SCOPE("tq_en_blas::decompose");
  const uint64_t n = aMatrix.ncols();
  if (n == 0 || m == 0) return TQ_ERROR("Empty matrix");
  auto made = detail::ScratchImage(n, 1, tqacc::PixelTypeFor<typename SElement<T>::Pixel>(), ___ct);
  if (made.isError()) return made.error();
  Matrix<T> eMatrix(made.get());
  CRows<T> a(aMatrix), v(vMatrix), w(wMatrix), e(eMatrix);
  auto W = [&](uint64_t i) { return w(0, i); };
  auto E = [&](uint64_t i) { return e(0, i); };
  SSvdArith<T> o;
  const auto overflow = [&]() { return TQ_ERROR("Integer overflow or division by zero in svdcmp"); };

  T g = 0, scale = 0, B = 0, s = 0, f = 0, h = 0;
  uint64_t l = 0;
  // Householder reduction to bidiagonal form.
  for (uint64_t i = 0; i < n; ++i) {
    l = i + 1;
    e.set(0, i, o.mul(scale, g));
    g = s = scale = 0;
    if (i < m) {
      for (uint64_t k = i; k < m; ++k) scale = o.add(scale, o.abs(a(k, i)));
      if (scale != T(0)) {
        for (uint64_t k = i; k < m; ++k) {
          a.set(k, i, o.div(a(k, i), scale));
          s = o.add(s, o.mul(a(k, i), a(k, i)));
        }
        f = a(i, i);
        g = o.cast(-Ex::tqSIGN(o.sqrt(s), static_cast<double>(f)));
        h = o.sub(o.mul(f, g), s);
        a.set(i, i, o.sub(f, g));
        for (uint64_t j = l; j < n; ++j) {
          s = 0;
          for (uint64_t k = i; k < m; ++k) s = o.add(s, o.mul(a(k, i), a(k, j)));
          f = o.div(s, h);
          for (uint64_t k = i; k < m; ++k) a.set(k, j, o.add(a(k, j), o.mul(f, a(k, i))));
        }
        for (uint64_t k = i; k < m; ++k) a.set(k, i, o.mul(a(k, i), scale));
      }
    }
    w.set(0, i, o.mul(scale, g));
    g = s = scale = 0;
    if (i + 1 <= m && i + 1 != n) {
      for (uint64_t k = l; k < n; ++k) scale = o.add(scale, o.abs(a(i, k)));
      if (scale != T(0)) {
        for (uint64_t k = l; k < n; ++k) {
          a.set(i, k, o.div(a(i, k), scale));
          s = o.add(s, o.mul(a(i, k), a(i, k)));
        }
        f = a(i, l);
        g = o.cast(-Ex::tqSIGN(o.sqrt(s), static_cast<double>(f)));
        h = o.sub(o.mul(f, g), s);
        a.set(i, l, o.sub(f, g));
        for (uint64_t k = l; k < n; ++k) e.set(0, k, o.div(a(i, k), h));
        for (uint64_t j = l; j < m; ++j) {
          s = 0;
          for (uint64_t k = l; k < n; ++k) s = o.add(s, o.mul(a(j, k), a(i, k)));
          for (uint64_t k = l; k < n; ++k) a.set(j, k, o.add(a(j, k), o.mul(s, E(k))));
        }
        for (uint64_t k = l; k < n; ++k) a.set(i, k, o.mul(a(i, k), scale));
      }
    }
    const T sum = o.add(o.abs(W(i)), o.abs(E(i)));
    if (sum > B) B = sum;
    if (o.bad) return overflow();
  }
  // Right-hand transformations into V.
  for (uint64_t i = n; i-- > 0;) {
    if (i < n - 1) {
      if (g != T(0)) {
        for (uint64_t j = l; j < n; ++j) v.set(j, i, o.div(o.div(a(i, j), a(i, l)), g));
        for (uint64_t j = l; j < n; ++j) {
          s = 0;
          for (uint64_t k = l; k < n; ++k) s = o.add(s, o.mul(a(i, k), v(k, j)));
          for (uint64_t k = l; k < n; ++k) v.set(k, j, o.add(v(k, j), o.mul(s, v(k, i))));
        }
      }
      for (uint64_t j = l; j < n; ++j) {
        v.set(i, j, T(0));
        v.set(j, i, T(0));
      }
    }
    v.set(i, i, T(1));
    g = E(i);
    l = i;
    if (o.bad) return overflow();
  }
  // Left-hand transformations into A, which becomes U.
  for (uint64_t i = std::min(m, n); i-- > 0;) {
    l = i + 1;
    g = W(i);
    for (uint64_t j = l; j < n; ++j) a.set(i, j, T(0));
    if (g != T(0)) {
      g = o.cast(1.0 / static_cast<double>(g));
      for (uint64_t j = l; j < n; ++j) {
        s = 0;
        for (uint64_t k = l; k < m; ++k) s = o.add(s, o.mul(a(k, i), a(k, j)));
        f = o.mul(o.div(s, a(i, i)), g);
        for (uint64_t k = i; k < m; ++k) a.set(k, j, o.add(a(k, j), o.mul(f, a(k, i))));
      }
      for (uint64_t j = i; j < m; ++j) a.set(j, i, o.mul(a(j, i), g));
    } else {
      for (uint64_t j = i; j < m; ++j) a.set(j, i, T(0));
    }
    a.set(i, i, o.add(a(i, i), T(1)));
    if (o.bad) return overflow();
  }
  // Diagonalisation of the bidiagonal form.
  const T limit = o.mul(eps, B);
  auto negligible = [&](T x) { return o.abs(x) <= limit; };
  for (uint64_t k = n; k-- > 0;) {
    for (int its = 0; its < 30; ++its) {
      bool cancel = true;
      uint64_t nm = 0;
      for (l = k + 1; l-- > 0;) {
        if (l == 0 || negligible(E(l))) {
          cancel = false;
          break;
        }
        if (negligible(W(l - 1))) break;
      }
      if (cancel) {
        T c = 0;
        s = 1;
        nm = l - 1;
        for (uint64_t i = l; i <= k; ++i) {
          f = o.mul(s, E(i));
          e.set(0, i, o.mul(c, E(i)));
          if (negligible(f)) break;
          g = W(i);
          h = o.cast(Ex::pythag(static_cast<double>(f), static_cast<double>(g)));
          w.set(0, i, h);
          h = o.cast(1.0 / static_cast<double>(h));
          c = o.mul(g, h);
          s = o.neg(o.mul(f, h));
          for (uint64_t r = 0; r < m; ++r) {
            const T y = a(r, nm), z = a(r, i);
            a.set(r, nm, o.add(o.mul(y, c), o.mul(z, s)));
            a.set(r, i, o.sub(o.mul(z, c), o.mul(y, s)));
          }
          if (o.bad) return overflow();
        }
      }
      T z = W(k);
      if (l == k) {
        if (z < T(0)) {
          w.set(0, k, o.neg(z));
          for (uint64_t r = 0; r < n; ++r) v.set(r, k, o.neg(v(r, k)));
        }
        if (o.bad) return overflow();
        break;
      }
      if (its == 29) return TQ_ERROR("no convergence in 30 svdcmp iterations");
      T x = W(l);
      nm = k - 1;
      T y = W(nm);
      g = E(nm);
      h = E(k);
      {
        const T top = o.add(o.mul(o.sub(y, z), o.add(y, z)), o.mul(o.sub(g, h), o.add(g, h)));
        f = o.cast(static_cast<double>(top) / (2.0 * static_cast<double>(h) * static_cast<double>(y)));
      }
      g = o.cast(Ex::pythag(static_cast<double>(f), 1.0));
      {
        const double inner = static_cast<double>(y) / (static_cast<double>(f) +
                                                       Ex::tqSIGN(static_cast<double>(g), static_cast<double>(f)));
        const double sum = static_cast<double>(o.mul(o.sub(x, z), o.add(x, z))) +
                           static_cast<double>(h) * (inner - static_cast<double>(h));
        f = o.cast(sum / static_cast<double>(x));
      }
      T c = 1;
      s = 1;
      for (uint64_t j = l; j <= nm; ++j) {
        const uint64_t i = j + 1;
        g = E(i);
        y = W(i);
        h = o.mul(s, g);
        g = o.mul(c, g);
        z = o.cast(Ex::pythag(static_cast<double>(f), static_cast<double>(h)));
        e.set(0, j, z);
        c = o.div(f, z);
        s = o.div(h, z);
        f = o.add(o.mul(x, c), o.mul(g, s));
        g = o.sub(o.mul(g, c), o.mul(x, s));
        h = o.mul(y, s);
        y = o.mul(y, c);
        for (uint64_t r = 0; r < n; ++r) {
          x = v(r, j);
          z = v(r, i);
          v.set(r, j, o.add(o.mul(x, c), o.mul(z, s)));
          v.set(r, i, o.sub(o.mul(z, c), o.mul(x, s)));
        }
        z = o.cast(Ex::pythag(static_cast<double>(f), static_cast<double>(h)));
        w.set(0, j, z);
        if (z != T(0)) {
          z = o.cast(1.0 / static_cast<double>(z));
          c = o.mul(f, z);
          s = o.mul(h, z);
        }
        f = o.add(o.mul(c, g), o.mul(s, y));
        x = o.sub(o.mul(c, y), o.mul(s, g));
        for (uint64_t r = 0; r < m; ++r) {
          y = a(r, j);
          z = a(r, i);
          a.set(r, j, o.add(o.mul(y, c), o.mul(z, s)));
          a.set(r, i, o.sub(o.mul(z, c), o.mul(y, s)));
        }
        if (o.bad) return overflow();
      }
      e.set(0, l, T(0));
      e.set(0, k, f);
      w.set(0, k, x);
      if (o.bad) return overflow();
    }
  }
  return true;
}

template <typename T>
Result reorder(uint64_t m, uint64_t n, Matrix<T>& uMatrix, Matrix<T>& vMatrix, Matrix<T>& wMatrix) {
  TQ_TRACE_SCOPE("tq_en_blas::reorder");
  const tqacc::PixelType type = tqacc::PixelTypeFor<typename SElement<T>::Pixel>();
  auto madeU = detail::ScratchImage(m, 1, type, ___ct);
  if (madeU.isError()) return madeU.error();
  auto madeV = detail::ScratchImage(n, 1, type, ___ct);
  if (madeV.isError()) return madeV.error();
  Matrix<T> suMatrix(madeU.get()), svMatrix(madeV.get());
  CRows<T> u(uMatrix), v(vMatrix), w(wMatrix), su(suMatrix), sv(svMatrix);
  uint64_t gap = 1;
  do {
    gap = 3 * gap + 1;
  } while (gap <= n);
  do {
    gap /= 3;
    for (uint64_t i = gap; i < n; ++i) {
      const T sw = w(0, i);
      for (uint64_t r = 0; r < m; ++r) su.set(0, r, u(r, i));
      for (uint64_t r = 0; r < n; ++r) sv.set(0, r, v(r, i));
      uint64_t j = i;
      while (w(0, j - gap) < sw) {
        w.set(0, j, w(0, j - gap));
        for (uint64_t r = 0; r < m; ++r) u.set(r, j, u(r, j - gap));
        for (uint64_t r = 0; r < n; ++r) v.set(r, j, v(r, j - gap));
        j -= gap;
        if (j < gap) break;
      }
      w.set(0, j, sw);
      for (uint64_t r = 0; r < m; ++r) u.set(r, j, su(0, r));
      for (uint64_t r = 0; r < n; ++r) v.set(r, j, sv(0, r));
    }
  } while (gap > 1);
  const uint64_t half = (m + n) / 2;
  // Floating elements change their sign bit, integers are negated in two's complement.
  auto negate = [](T x) -> T {
    if constexpr (std::is_integral_v<T>) {
      return SArith<T>::Sub(T(0), x);
    } else {
      return -x;
    }
  };
  for (uint64_t k = 0; k < n; ++k) {
    uint64_t negative = 0;
    for (uint64_t r = 0; r < m; ++r) negative += u(r, k) < T(0);
    for (uint64_t r = 0; r < n; ++r) negative += v(r, k) < T(0);
    if (negative > half) {
      for (uint64_t r = 0; r < m; ++r) u.set(r, k, negate(u(r, k)));
      for (uint64_t r = 0; r < n; ++r) v.set(r, k, negate(v(r, k)));
    }
  }
  return true;
}

template <typename T>
Result svd(Matrix<T>& a, Matrix<T>& u, Matrix<T>& w, Matrix<T>& v) {
  TQ_TRACE_SCOPE("tq_en_blas::svd");
  const uint64_t m = a.nrows(), n = a.ncols();
  if (a.isNIL() || m == 0 || n == 0) return TQ_ERROR("Empty matrix");
  // Every matrix is walked within the extents the decomposition gives it.
  if (u.nrows() > m || u.ncols() > n || w.nrows() < 1 || w.ncols() < n || v.nrows() < n || v.ncols() < n)
    return TQ_ERROR("Matrix sizes do not match the decomposition.");
  for (const Matrix<T>* out : {&a, &u, &w, &v})
    if (!out->isNIL() && out->image().isReadOnly()) return TQ_ERROR("Output image is read-only.");
  constexpr double kEps = std::is_same_v<T, float>    ? 1.1920928955078125e-07
                         : std::is_same_v<T, double> ? 2.220446049250313e-16
                                                     : 0.0;
  auto exp = decompose<T>(m, a, v, w, static_cast<T>(kEps));
  if (exp.isError()) return exp.error();
  auto expR = reorder<T>(m, n, a, v, w);
  if (expR.isError()) return expR.error();
  for (uint64_t i = 0; i < u.nrows(); ++i) {
    const auto from = std::as_const(a)[i];
    auto to = u[i];
    for (uint64_t j = 0; j < u.ncols(); ++j) to[j] = from[j];
  }
  return true;
}

#define TQ_EN_BLAS_SVD_INSTANCE(T)                                                            \
  template Result decompose<T>(uint64_t, Matrix<T>&, Matrix<T>&, Matrix<T>&, T);              \
  template Result reorder<T>(uint64_t, uint64_t, Matrix<T>&, Matrix<T>&, Matrix<T>&);         \
  template Result svd<T>(Matrix<T>&, Matrix<T>&, Matrix<T>&, Matrix<T>&);
TQ_EN_BLAS_SVD_INSTANCE(double)
TQ_EN_BLAS_SVD_INSTANCE(float)
TQ_EN_BLAS_SVD_INSTANCE(int)
#undef TQ_EN_BLAS_SVD_INSTANCE

namespace {

using SvdEntry = Result (*)(AM&, AM&, AM&, AM&);

template <typename T>
Result svdEntry(const char* name, AM& a, AM& u, AM& w, AM& v) {
  TQ_TRACE_SCOPE(name);
  using P = typename SElement<T>::Pixel;
  Matrix<T> ma, mu, mw, mv;
  for (auto [from, to] : {std::pair<AM*, Matrix<T>*>{&a, &ma}, {&u, &mu}, {&w, &mw}, {&v, &mv}})
    if (auto exp = detail::Bind<T, P>(*from, *to, ___ct); exp.isError()) return exp.error();
  auto exp = svd<T>(ma, mu, mw, mv);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, SvdEntry> svdMap = {
    {"f32", [](AM& a, AM& u, AM& w, AM& v) { return svdEntry<float>("svdf32", a, u, w, v); }},
    {"f64", [](AM& a, AM& u, AM& w, AM& v) { return svdEntry<double>("svdf64", a, u, w, v); }},
    {"i32", [](AM& a, AM& u, AM& w, AM& v) { return svdEntry<int>("svdi32", a, u, w, v); }},
};

}  // namespace

Result svdSet(const std::string& key, AM& a, AM& u, AM& w, AM& v) {
  TQ_TRACE_SCOPE("tq_en_blas::svdSet");
  return detail::Dispatch(svdMap, key, ___ct, a, u, w, v);
}

void fastlet_svd() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_svd");
  const FnSVD callable = [](const std::string& key, AM& a, AM& u, AM& w, AM& v) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_svd::<lambda>::operator()");
    return detail::Report(svdSet(key, a, u, w, v), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_SVD, callable, ___ct);
}

void remove_fastlet_svd() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_svd");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_SVD, "fsr.fastletRemove(TQ_FASTLET_BLAS_SVD)", ___ct);
}

}  // namespace tq_en_blas
