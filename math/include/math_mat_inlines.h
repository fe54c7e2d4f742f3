#pragma once
// tqmath::Mat<T,R,C>: R × C elements of T in row-major order and nothing else. Element
// access works for every form; the linear algebra and the 3-D transform builders exist for
// the floating 3x3 and 4x4 forms.
//
// Transform convention: the builders (rotx/roty/rotz/rotate/scale/translate) post-multiply
// M ← M × X with X in row-vector form (translation in row 3), and ortho/frustum write their
// projections in the same form. Read column by column, the storage is the column-vector
// form of the same transform, so a built matrix is transposed before it is applied to a
// column vector with operator*(Mat, Vec).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core_abort.h"
#include "core_trace.h"
#include "math_names.h"
#include "math_vec_inlines.h"

namespace tqmath {

namespace detail {

template <typename T, std::size_t R, std::size_t C, FixedText Member>
[[gnu::noinline, gnu::cold]] void MatReport(const char* condition, const char* message, unsigned int line) {
  TQ_TRACE_MODULE("math_mat_inlines");
  TQ_TRACE_SCOPE((MatFnName<T, R, C, Member>()));
  ::tqcore::CAbort::GetInstance().bug(condition, message, line, ___ct.modName(), ___ct.funName());
}

constexpr double kPi = 3.141592653589793;

// Selects the constructor that leaves the elements to the caller (results about to be filled).
struct SUninitialised {};

}  // namespace detail

template <typename T, std::size_t R, std::size_t C>
struct Mat {
  static_assert(std::is_arithmetic_v<T> && R >= 1 && C >= 1, "numeric elements only");
  static constexpr std::size_t szN = R * C;
  T m_a[R * C];  // row-major: element (r, c) at r * C + c

  // A new matrix is the identity (zeros with a unit diagonal when not square), so that no
  // element is ever read without a value.
  constexpr Mat() {
    for (std::size_t k = 0; k < szN; ++k) m_a[k] = T(0);
    for (std::size_t k = 0; k < R && k < C; ++k) m_a[k * C + k] = T(1);
  }
  explicit Mat(detail::SUninitialised) {}

  // Checked access: outside the matrix reports "Matrix row/col overflow" and gives 0.
  T at(uint64_t r, uint64_t c) const {
    if (r < R && c < C) [[likely]]
      return m_a[r * C + c];
    detail::MatReport<T, R, C, "at">("true", "Matrix row/col overflow", __LINE__);
    return T(0);
  }
  // Checked store: outside the matrix reports and stores nothing.
  void set(uint64_t r, uint64_t c, T value) {
    if (r < R && c < C) [[likely]] {
      m_a[r * C + c] = value;
      return;
    }
    detail::MatReport<T, R, C, "set">("true", "Matrix row/col overflow", __LINE__);
  }
  const T* data() const { return m_a; }
  static constexpr uint64_t rowCount() { return R; }
  static constexpr uint64_t columnCount() { return C; }

  // Position accessors: the first letter picks a block of four storage positions, the
  // second the place in it. In a 4x4 matrix they are row and column; a 3x3 matrix has
  // positions 0 to 8 only and reports "Safety check failed" past them.
  T xx() const { return pos<0, "xx">(); }
  T xy() const { return pos<1, "xy">(); }
  T xz() const { return pos<2, "xz">(); }
  T xw() const { return pos<3, "xw">(); }
  T yx() const { return pos<4, "yx">(); }
  T yy() const { return pos<5, "yy">(); }
  T yz() const { return pos<6, "yz">(); }
  T yw() const { return pos<7, "yw">(); }
  T zx() const { return pos<8, "zx">(); }
  T zy() const { return pos<9, "zy">(); }
  T zz() const { return pos<10, "zz">(); }
  T zw() const { return pos<11, "zw">(); }
  T wx() const { return pos<12, "wx">(); }
  T wy() const { return pos<13, "wy">(); }
  T wz() const { return pos<14, "wz">(); }
  T ww() const { return pos<15, "ww">(); }

  Mat& identity()
    requires(R == C)
  {
    for (std::size_t k = 0; k < szN; ++k) m_a[k] = T(0);
    for (std::size_t k = 0; k < R; ++k) m_a[k * C + k] = T(1);
    return *this;
  }
  Mat& transpose()
    requires(R == C)
  {
    for (std::size_t r = 0; r < R; ++r)
      for (std::size_t c = r + 1; c < C; ++c) {
        const T t = m_a[r * C + c];
        m_a[r * C + c] = m_a[c * C + r];
        m_a[c * C + r] = t;
      }
    return *this;
  }

  // ---- 4x4 floating forms ----

  // Determinant of the 3x3 matrix whose rows are (a, b, c), (d, e, f), (g, h, i); does not
  // read this matrix.
  T cof(T a, T b, T c, T d, T e, T f, T g, T h, T i) const
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  }
  // Expansion along row 0.
  T det() const
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    return m_a[0] * minor(0, 0) - m_a[1] * minor(0, 1) + m_a[2] * minor(0, 2) - m_a[3] * minor(0, 3);
  }
  // The inverse (adjugate over the determinant); a matrix with |det| <= 1e-5 becomes the
  // identity instead, silently.
  Mat& invert()
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const T d = det();
    if (std::fabs(static_cast<double>(d)) <= 1e-5) return identity();
    const T q = T(1) / d;
    Mat inv{detail::SUninitialised{}};
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j) {
        const T m = minor(j, i) * q;
        inv.m_a[i * 4 + j] = ((i + j) & 1u) ? -m : m;
      }
    *this = inv;
    return *this;
  }

  // Rotations, degrees; each post-multiplies and changes only the affected columns.
  Mat& rotx(T angle)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const auto [c, s] = cosSin(angle);
    for (std::size_t i = 0; i < 4; ++i) {
      const T m1 = m_a[i * 4 + 1], m2 = m_a[i * 4 + 2];
      m_a[i * 4 + 1] = c * m1 - s * m2;
      m_a[i * 4 + 2] = s * m1 + c * m2;
    }
    return *this;
  }
  Mat& roty(T angle)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const auto [c, s] = cosSin(angle);
    for (std::size_t i = 0; i < 4; ++i) {
      const T m0 = m_a[i * 4 + 0], m2 = m_a[i * 4 + 2];
      m_a[i * 4 + 0] = c * m0 + s * m2;
      m_a[i * 4 + 2] = c * m2 - s * m0;
    }
    return *this;
  }
  Mat& rotz(T angle)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const auto [c, s] = cosSin(angle);
    for (std::size_t i = 0; i < 4; ++i) {
      const T m0 = m_a[i * 4 + 0], m1 = m_a[i * 4 + 1];
      m_a[i * 4 + 0] = c * m0 - s * m1;
      m_a[i * 4 + 1] = s * m0 + c * m1;
    }
    return *this;
  }
  // Rotation about the axis (x, y, z), used as given (not normalised): M ← M × Rᵀ on the
  // first three columns.
  Mat& rotate(T angle, T x, T y, T z)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const auto [c, s] = cosSin(angle);
    const T t = T(1) - c;
    const T rot[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                         {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                         {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
    for (std::size_t i = 0; i < 4; ++i) {
      const T m0 = m_a[i * 4 + 0], m1 = m_a[i * 4 + 1], m2 = m_a[i * 4 + 2];
      for (std::size_t j = 0; j < 3; ++j) m_a[i * 4 + j] = m0 * rot[j][0] + m1 * rot[j][1] + m2 * rot[j][2];
    }
    return *this;
  }
  Mat& scale(T sx, T sy, T sz)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    for (std::size_t i = 0; i < 4; ++i) {
      m_a[i * 4 + 0] *= sx;
      m_a[i * 4 + 1] *= sy;
      m_a[i * 4 + 2] *= sz;
    }
    return *this;
  }
  Mat& translate(T tx, T ty, T tz)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    for (std::size_t i = 0; i < 4; ++i) {
      const T w = m_a[i * 4 + 3];
      m_a[i * 4 + 0] += w * tx;
      m_a[i * 4 + 1] += w * ty;
      m_a[i * 4 + 2] += w * tz;
    }
    return *this;
  }
  Mat& ortho(T l, T r, T b, T t, T n, T f)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    identity();
    m_a[0] = T(2) / (r - l);
    m_a[5] = T(2) / (t - b);
    m_a[10] = T(-2) / (f - n);
    m_a[12] = -(r + l) / (r - l);
    m_a[13] = -(t + b) / (t - b);
    m_a[14] = -(f + n) / (f - n);
    return *this;
  }
  Mat& frustum(T l, T r, T b, T t, T n, T f)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    identity();
    m_a[0] = T(2) * n / (r - l);
    m_a[5] = T(2) * n / (t - b);
    m_a[8] = (r + l) / (r - l);
    m_a[9] = (t + b) / (t - b);
    m_a[10] = -(f + n) / (f - n);
    m_a[11] = T(-1);
    m_a[14] = -(T(2) * f * n) / (f - n);
    m_a[15] = T(0);
    return *this;
  }
  // fovy is the full vertical field of view in degrees.
  Mat& perspective(T fovy, T aspect, T n, T f)
    requires(R == 4 && C == 4 && std::is_floating_point_v<T>)
  {
    const T top = static_cast<T>(std::tan(static_cast<double>(fovy) * detail::kPi / 360.0)) * n;
    const T right = top * aspect;
    return frustum(-right, right, -top, top, n, f);
  }

 private:
  template <std::size_t P, detail::FixedText Name>
  T pos() const {
    if constexpr (P < szN) {
      return m_a[P];
    } else {
      detail::MatReport<T, R, C, Name>(
          detail::Joined<detail::FixedText{"szN <= "}, detail::DigitsOf<P>()>::value.data(), "Safety check failed",
          __LINE__);
      return T(0);
    }
  }
  // Determinant of the 3x3 matrix left when row r and column c are removed (4x4 only).
  T minor(std::size_t r, std::size_t c) const {
    static constexpr std::size_t kRest[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    const std::size_t* rows = kRest[r];
    const std::size_t* cols = kRest[c];
    auto e = [&](std::size_t i, std::size_t j) { return m_a[rows[i] * 4 + cols[j]]; };
    return cof(e(0, 0), e(0, 1), e(0, 2), e(1, 0), e(1, 1), e(1, 2), e(2, 0), e(2, 1), e(2, 2));
  }
  struct SCosSin {
    T c, s;
  };
  // Degrees to radians, cosine and sine, all in double, then used as T.
  static SCosSin cosSin(T angle) {
    const double rad = static_cast<double>(angle) * detail::kPi / 180.0;
    return {static_cast<T>(std::cos(rad)), static_cast<T>(std::sin(rad))};
  }
};

template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
Mat<T, N, N> operator*(const Mat<T, N, N>& a, const Mat<T, N, N>& b) {
  Mat<T, N, N> r{detail::SUninitialised{}};
  // Row i of the product accumulates a(i, k) × row k of b, k from 0 upward: the same sums
  // as the element formula, in a form the compiler vectorises across the row.
  for (std::size_t i = 0; i < N; ++i) {
    T row[N];
    for (std::size_t j = 0; j < N; ++j) row[j] = a.m_a[i * N] * b.m_a[j];
    for (std::size_t k = 1; k < N; ++k)
      for (std::size_t j = 0; j < N; ++j) row[j] += a.m_a[i * N + k] * b.m_a[k * N + j];
    for (std::size_t j = 0; j < N; ++j) r.m_a[i * N + j] = row[j];
  }
  return r;
}
// Element by element (the 3x3 forms too).
template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
Mat<T, N, N> operator+(const Mat<T, N, N>& a, const Mat<T, N, N>& b) {
  Mat<T, N, N> r{detail::SUninitialised{}};
  for (std::size_t k = 0; k < N * N; ++k) r.m_a[k] = a.m_a[k] + b.m_a[k];
  return r;
}
template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
Mat<T, N, N> operator-(const Mat<T, N, N>& a, const Mat<T, N, N>& b) {
  Mat<T, N, N> r{detail::SUninitialised{}};
  for (std::size_t k = 0; k < N * N; ++k) r.m_a[k] = a.m_a[k] - b.m_a[k];
  return r;
}
// True when |a(k) − b(k)| < tolerance at every position (strictly).
template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
bool isequal(const Mat<T, N, N>& a, const Mat<T, N, N>& b, T tolerance) {
  for (std::size_t k = 0; k < N * N; ++k)
    if (!(std::fabs(a.m_a[k] - b.m_a[k]) < tolerance)) return false;
  return true;
}
// Transforms the column vector v: out(i) = Σ M(i, j) × v(j).
template <typename T>
  requires std::is_floating_point_v<T>
Vec<T, 4> operator*(const Mat<T, 4, 4>& m, const Vec<T, 4>& v) {
  Vec<T, 4> r;
  for (std::size_t i = 0; i < 4; ++i)
    r.m_v[i] = m.m_a[i * 4] * v.m_v[0] + m.m_a[i * 4 + 1] * v.m_v[1] + m.m_a[i * 4 + 2] * v.m_v[2] +
               m.m_a[i * 4 + 3] * v.m_v[3];
  return r;
}

}  // namespace tqmath
