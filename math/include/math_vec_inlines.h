#pragma once
// tqmath::Vec<T,N>: the system's small fixed-size numeric vector (N elements of T, nothing
// else), its element-wise arithmetic, reductions, norms, tolerance comparison and cross
// product.
//
// Misuse (an index past the end, a component the size lacks, a zero divisor, a negation
// without meaning) is a bug report to the process-wide abort handler; when the handler
// returns, the operation completes with a defined result (0, nothing stored, the IEEE
// quotient, the zero vector) and never traps.
//
// Integer arithmetic wraps: 8- and 16-bit elements compute in int, the others in their own
// type, always through the unsigned counterpart so that overflow is defined behaviour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core_abort.h"
#include "core_trace.h"
#include "math_export.h"
#include "math_names.h"

namespace tqmath {

template <typename T, std::size_t N>
struct Vec;

namespace detail {

// The type an element computes in: int for 8- and 16-bit integers, T otherwise.
template <typename T>
using Calc = decltype(+T());

template <typename T>
constexpr bool kWraps = std::is_integral_v<T>;

template <typename T>
constexpr Calc<T> CalcAdd(Calc<T> a, Calc<T> b) {
  if constexpr (kWraps<T>) {
    using U = std::make_unsigned_t<Calc<T>>;
    return static_cast<Calc<T>>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return a + b;
  }
}
template <typename T>
constexpr Calc<T> CalcSub(Calc<T> a, Calc<T> b) {
  if constexpr (kWraps<T>) {
    using U = std::make_unsigned_t<Calc<T>>;
    return static_cast<Calc<T>>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
  } else {
    return a - b;
  }
}
template <typename T>
constexpr Calc<T> CalcMul(Calc<T> a, Calc<T> b) {
  if constexpr (kWraps<T>) {
    using U = std::make_unsigned_t<Calc<T>>;
    return static_cast<Calc<T>>(static_cast<U>(static_cast<U>(a) * static_cast<U>(b)));
  } else {
    return a * b;
  }
}
// An integer element over zero gives 0 (the report has been made by the caller); the one
// quotient that overflows (minimum / -1) wraps like the other integer operations.
template <typename T>
constexpr Calc<T> CalcDiv(Calc<T> a, Calc<T> b) {
  if constexpr (kWraps<T>) {
    if (b == 0) return 0;
    if constexpr (std::is_signed_v<Calc<T>>)
      if (b == -1) return CalcSub<T>(0, a);
    return a / b;
  } else {
    return a / b;
  }
}

template <typename T>
constexpr T Add(T a, T b) { return static_cast<T>(CalcAdd<T>(a, b)); }
template <typename T>
constexpr T Sub(T a, T b) { return static_cast<T>(CalcSub<T>(a, b)); }
template <typename T>
constexpr T Mul(T a, T b) { return static_cast<T>(CalcMul<T>(a, b)); }
template <typename T>
constexpr T Div(T a, T b) { return static_cast<T>(CalcDiv<T>(a, b)); }

// The trace module of a vector instance's source module ("math_vec2f", ...); instances
// without a source module of their own fall back to a record of this header.
template <typename T, std::size_t N>
struct VecModule {
  static ::tqcore::CCoreTraceModule& get() {
    TQ_TRACE_MODULE("math_vec_inlines");
    return ___cm;
  }
};
#define TQMATH_DECLARE_VEC_MODULE(T, N)                            \
  template <>                                                      \
  struct VecModule<T, N> {                                         \
    TQMATH_API static ::tqcore::CCoreTraceModule& get();           \
  }
TQMATH_DECLARE_VEC_MODULE(float, 2);
TQMATH_DECLARE_VEC_MODULE(float, 3);
TQMATH_DECLARE_VEC_MODULE(float, 4);
TQMATH_DECLARE_VEC_MODULE(double, 2);
TQMATH_DECLARE_VEC_MODULE(double, 3);
TQMATH_DECLARE_VEC_MODULE(double, 4);
TQMATH_DECLARE_VEC_MODULE(int, 2);
TQMATH_DECLARE_VEC_MODULE(int, 3);
TQMATH_DECLARE_VEC_MODULE(int, 4);
TQMATH_DECLARE_VEC_MODULE(unsigned int, 2);
TQMATH_DECLARE_VEC_MODULE(unsigned int, 3);
TQMATH_DECLARE_VEC_MODULE(short, 2);
TQMATH_DECLARE_VEC_MODULE(short, 3);
TQMATH_DECLARE_VEC_MODULE(unsigned short, 2);
TQMATH_DECLARE_VEC_MODULE(unsigned short, 3);
TQMATH_DECLARE_VEC_MODULE(unsigned long, 2);
TQMATH_DECLARE_VEC_MODULE(unsigned long, 3);
#undef TQMATH_DECLARE_VEC_MODULE

// Failing path of a checked member: its own trace module and scope, then the report.
template <typename T, std::size_t N, FixedText Member>
[[gnu::noinline, gnu::cold]] void VecReport(const char* condition, const char* message, unsigned int line) {
  TQ_TRACE_MODULE("math_vec_inlines");
  TQ_TRACE_SCOPE((VecFnName<T, N, Member>()));
  ::tqcore::CAbort::GetInstance().bug(condition, message, line, ___ct.modName(), ___ct.funName());
}

// Condition text of the free division's zero test, by size.
template <std::size_t N>
constexpr const char* DivisionCondition() {
  if constexpr (N == 2) return "(0 == b.x()) || (0 == b.y())";
  else if constexpr (N == 3) return "(0 == b.x()) || (0 == b.y()) || (0 == b.z())";
  else if constexpr (N == 4) return "(0 == b.x()) || (0 == b.y()) || (0 == b.z() || (0 == b.w()))";
  else return "0 == b.at(i)";
}

}  // namespace detail

template <typename T, std::size_t N>
struct Vec {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && N >= 1, "numeric elements only");

  T m_v[N];  // public so that a vector is an aggregate: Vec<float,2>{1, 4}

  // Checked element access: past the end reports "Vector index overflow" and gives 0.
  T at(uint64_t szIndex) const {
    if (szIndex < N) [[likely]]
      return m_v[szIndex];
    detail::VecReport<T, N, "at">("szIndex >= szN", "Vector index overflow", __LINE__);
    return T(0);
  }
  // Checked store: past the end reports and stores nothing.
  void set(uint64_t szIndex, T value) {
    if (szIndex < N) [[likely]] {
      m_v[szIndex] = value;
      return;
    }
    detail::VecReport<T, N, "set">("szIndex >= szN", "Vector index overflow", __LINE__);
  }

  T x() const { return m_v[0]; }
  T y() const { return m_v[1]; }
  T z() const {
    if constexpr (N >= 3) {
      return m_v[2];
    } else {
      detail::VecReport<T, N, "z">("szN <= 2", "Safety check failed", __LINE__);
      return T(0);
    }
  }
  T w() const {
    if constexpr (N >= 4) {
      return m_v[3];
    } else {
      detail::VecReport<T, N, "w">("szN <= 3", "Safety check failed", __LINE__);
      return T(0);
    }
  }
  void setX(T v) { set(0, v); }
  void setY(T v) { set(1, v); }
  void setZ(T v) { set(2, v); }
  void setW(T v) { set(3, v); }

  static constexpr uint64_t size() { return N; }

  Vec operator*(T s) const {
    Vec r;
    for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Mul<T>(m_v[i], s);
    return r;
  }
  Vec operator/(T value) const {
    TQ_TRACE_MODULE("math_vec_inlines");
    TQ_TRACE_SCOPE((detail::VecFnName<T, N, "operator /">()));
    if (static_cast<T>(0) == value) TQ_BUG("static_cast<T>(0) == value", "Division by 0");
    Vec r;
    for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Div<T>(m_v[i], value);
    return r;
  }
  Vec& operator*=(T s) {
    for (std::size_t i = 0; i < N; ++i) m_v[i] = detail::Mul<T>(m_v[i], s);
    return *this;
  }
  Vec& operator/=(T value) {
    TQ_TRACE_MODULE("math_vec_inlines");
    TQ_TRACE_SCOPE((detail::VecFnName<T, N, "operator /=">()));
    if (static_cast<T>(0) == value) TQ_BUG("static_cast<T>(0) == value", "Division by 0");
    for (std::size_t i = 0; i < N; ++i) m_v[i] = detail::Div<T>(m_v[i], value);
    return *this;
  }
  Vec& operator+=(const Vec& b) {
    for (std::size_t i = 0; i < N; ++i) m_v[i] = detail::Add<T>(m_v[i], b.m_v[i]);
    return *this;
  }
  Vec& operator-=(const Vec& b) {
    for (std::size_t i = 0; i < N; ++i) m_v[i] = detail::Sub<T>(m_v[i], b.m_v[i]);
    return *this;
  }

  // Negation by element type: floating flips signs; signed and 8/16-bit unsigned elements
  // negate modulo their width; unsigned 32-bit gives an unchanged copy; unsigned 64-bit
  // reports "- applied on unsigned type" and gives the zero vector.
  Vec operator-() const {
    Vec r;
    if constexpr (std::is_same_v<T, unsigned int>) {
      r = *this;
    } else if constexpr (std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>) {
      ::tqcore::CCoreTrace ___ct(detail::VecFnName<T, N, "operator -">(), detail::VecModule<T, N>::get());
      TQ_BUG("true", "- applied on unsigned type");
      for (std::size_t i = 0; i < N; ++i) r.m_v[i] = 0;
    } else if constexpr (std::is_floating_point_v<T>) {
      for (std::size_t i = 0; i < N; ++i) r.m_v[i] = -m_v[i];
    } else {
      for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Sub<T>(0, m_v[i]);
    }
    return r;
  }

  // x·x + y·y (+ ...) in the arithmetic of T; floating 4-vectors add the pairs first.
  T normSquared() const {
    if constexpr (std::is_floating_point_v<T> && N == 4) {
      return (m_v[0] * m_v[0] + m_v[1] * m_v[1]) + (m_v[2] * m_v[2] + m_v[3] * m_v[3]);
    } else {
      detail::Calc<T> s = 0;
      for (std::size_t i = 0; i < N; ++i) s = detail::CalcAdd<T>(s, detail::CalcMul<T>(m_v[i], m_v[i]));
      return static_cast<T>(s);
    }
  }
  // Euclidean length. Integers: the untruncated sum of squares, its square root in double,
  // truncated toward zero.
  T norm() const {
    detail::Calc<T> s = 0;
    for (std::size_t i = 0; i < N; ++i) s = detail::CalcAdd<T>(s, detail::CalcMul<T>(m_v[i], m_v[i]));
    if constexpr (std::is_floating_point_v<T>)
      return std::sqrt(s);
    else
      return static_cast<T>(std::sqrt(static_cast<double>(s)));
  }
  // Scales in place by 1 / norm() computed in T. For integers that factor is an integer
  // division: norm 1 keeps the vector, norm 2 or more gives zeros, and a zero vector is left
  // as it is. A floating zero vector becomes NaN.
  Vec& normalized() {
    const T n = norm();
    if constexpr (std::is_integral_v<T>) {
      if (n == 0) return *this;
    }
    const T f = static_cast<T>(detail::CalcDiv<T>(1, n));
    for (std::size_t i = 0; i < N; ++i) m_v[i] = detail::Mul<T>(m_v[i], f);
    return *this;
  }
};

using Vec2d = Vec<double, 2>;
using Vec3d = Vec<double, 3>;
using Vec4d = Vec<double, 4>;

template <typename T, std::size_t N>
Vec<T, N> operator+(const Vec<T, N>& a, const Vec<T, N>& b) {
  Vec<T, N> r;
  for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Add<T>(a.m_v[i], b.m_v[i]);
  return r;
}
template <typename T, std::size_t N>
Vec<T, N> operator-(const Vec<T, N>& a, const Vec<T, N>& b) {
  Vec<T, N> r;
  for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Sub<T>(a.m_v[i], b.m_v[i]);
  return r;
}
// Element by element, not a dot product.
template <typename T, std::size_t N>
Vec<T, N> operator*(const Vec<T, N>& a, const Vec<T, N>& b) {
  Vec<T, N> r;
  for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Mul<T>(a.m_v[i], b.m_v[i]);
  return r;
}
// Element by element; a zero element of b (the first one found) is reported once, then all
// elements are divided anyway (IEEE results for floating types, 0 for integers).
template <typename T, std::size_t N>
Vec<T, N> operator/(const Vec<T, N>& a, const Vec<T, N>& b) {
  ::tqcore::CCoreTrace ___ct("tqmath::operator /", detail::VecModule<T, N>::get());
  for (std::size_t i = 0; i < N; ++i) {
    if (b.m_v[i] == 0) {
      TQ_BUG(detail::DivisionCondition<N>(), "Division by 0");
      break;
    }
  }
  Vec<T, N> r;
  for (std::size_t i = 0; i < N; ++i) r.m_v[i] = detail::Div<T>(a.m_v[i], b.m_v[i]);
  return r;
}

// ---- reductions ----

template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
T dot(const Vec<T, N>& a, const Vec<T, N>& b) {
  T s = 0;
  for (std::size_t i = 0; i < N; ++i) s += a.at(i) * b.at(i);
  return s;
}

namespace detail {
// Sum of products in T, left to right; size 4 adds the two pairs first.
template <typename T, std::size_t N>
T PairedDot(const Vec<T, N>& a, const Vec<T, N>& b) {
  if constexpr (N == 4) {
    return (a.m_v[0] * b.m_v[0] + a.m_v[1] * b.m_v[1]) + (a.m_v[2] * b.m_v[2] + a.m_v[3] * b.m_v[3]);
  } else {
    T s = 0;
    for (std::size_t i = 0; i < N; ++i) s += a.m_v[i] * b.m_v[i];
    return s;
  }
}
template <typename T, std::size_t N>
Calc<T> IntegerDot(const Vec<T, N>& a, const Vec<T, N>& b) {
  Calc<T> s = 0;
  for (std::size_t i = 0; i < N; ++i) s = CalcAdd<T>(s, CalcMul<T>(a.m_v[i], b.m_v[i]));
  return s;
}
template <typename T, std::size_t N>
Calc<T> IntegerSum(const Vec<T, N>& a) {
  Calc<T> s = 0;
  for (std::size_t i = 0; i < N; ++i) s = CalcAdd<T>(s, a.m_v[i]);
  return s;
}
}  // namespace detail

// The "fw" and "dw" forms widen only the result; the computation stays in the element type.
template <std::size_t N>
double dotfw(const Vec<float, N>& a, const Vec<float, N>& b) {
  return static_cast<double>(detail::PairedDot(a, b));
}
template <std::size_t N>
long double dotdw(const Vec<double, N>& a, const Vec<double, N>& b) {
  return static_cast<long double>(detail::PairedDot(a, b));
}

template <typename T, std::size_t N>
  requires std::is_floating_point_v<T>
T sum(const Vec<T, N>& a) {
  T s = 0;
  for (std::size_t i = 0; i < N; ++i) s += a.m_v[i];
  return s;
}
template <std::size_t N>
double sumfw(const Vec<float, N>& a) {
  return static_cast<double>(sum(a));
}
template <std::size_t N>
long double sumdw(const Vec<double, N>& a) {
  return static_cast<long double>(sum(a));
}

// Integer dot product and sum in the arithmetic of T, converted to T (a short result keeps
// the low 16 bits of the int sum).
template <typename T, std::size_t N>
  requires std::is_integral_v<T>
T idot(const Vec<T, N>& a, const Vec<T, N>& b) {
  return static_cast<T>(detail::IntegerDot(a, b));
}
template <typename T, std::size_t N>
  requires std::is_integral_v<T>
T isum(const Vec<T, N>& a) {
  return static_cast<T>(detail::IntegerSum(a));
}
// The same computations widened to signed 64-bit: sign-extended from int, zero-extended from
// unsigned 32-bit, bit for bit from unsigned 64-bit.
template <typename T, std::size_t N>
  requires std::is_integral_v<T>
int64_t idotw(const Vec<T, N>& a, const Vec<T, N>& b) {
  return static_cast<int64_t>(detail::IntegerDot(a, b));
}
template <typename T, std::size_t N>
  requires std::is_integral_v<T>
int64_t isumw(const Vec<T, N>& a) {
  return static_cast<int64_t>(detail::IntegerSum(a));
}

// True when |a[i] - b[i]| < tol for every element, strictly. Unsigned 32- and 64-bit
// elements ignore the tolerance and compare exactly.
template <typename T, std::size_t N>
bool isequal(const Vec<T, N>& a, const Vec<T, N>& b, double tol) {
  for (std::size_t i = 0; i < N; ++i) {
    if constexpr (std::is_same_v<T, unsigned int> || std::is_same_v<T, unsigned long> ||
                  std::is_same_v<T, unsigned long long>) {
      if (a.m_v[i] != b.m_v[i]) return false;
    } else if constexpr (std::is_floating_point_v<T>) {
      const double d = static_cast<double>(std::fabs(a.m_v[i] - b.m_v[i]));
      if (!(d < tol)) return false;
    } else {
      const double d = std::fabs(static_cast<double>(detail::CalcSub<T>(a.m_v[i], b.m_v[i])));
      if (!(d < tol)) return false;
    }
  }
  return true;
}

template <typename T>
Vec<T, 3> cross(const Vec<T, 3>& a, const Vec<T, 3>& b) {
  using namespace detail;
  return Vec<T, 3>{static_cast<T>(CalcSub<T>(CalcMul<T>(a.m_v[1], b.m_v[2]), CalcMul<T>(a.m_v[2], b.m_v[1]))),
                   static_cast<T>(CalcSub<T>(CalcMul<T>(a.m_v[2], b.m_v[0]), CalcMul<T>(a.m_v[0], b.m_v[2]))),
                   static_cast<T>(CalcSub<T>(CalcMul<T>(a.m_v[0], b.m_v[1]), CalcMul<T>(a.m_v[1], b.m_v[0])))};
}
// The 2-vector form exists for unsigned 64-bit elements only: (a.y·b.x − a.x·b.y, its negation).
inline Vec<unsigned long, 2> cross(const Vec<unsigned long, 2>& a, const Vec<unsigned long, 2>& b) {
  const unsigned long first = a.m_v[1] * b.m_v[0] - a.m_v[0] * b.m_v[1];
  return Vec<unsigned long, 2>{first, a.m_v[0] * b.m_v[1] - a.m_v[1] * b.m_v[0]};
}
// No 4-D cross product: always reported "unimplemented", the result is the zero vector.
template <typename T>
Vec<T, 4> cross(const Vec<T, 4>&, const Vec<T, 4>&) {
  ::tqcore::CCoreTrace ___ct("tqmath::cross", detail::VecModule<T, 4>::get());
  TQ_BUG("true", "unimplemented");
  return Vec<T, 4>{};
}

// Writes the four elements, each followed by one blank, and a line end to the error stream.
TQMATH_API void PrintVec(const Vec<float, 4>& a);
TQMATH_API void PrintVec(const Vec<int, 4>& a);

}  // namespace tqmath
