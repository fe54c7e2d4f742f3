#pragma once
// The component view of the pixel records that the per-pixel operations share: how many
// components a record has, of which kind (unsigned, signed or floating), their upper bound M,
// and the saturating rules of each kind. Integer work happens in 64 bits, so no rule can
// overflow or trap; the floating rules run in the record's own precision.
//
// Also the record lists of the exported instances: TQACC_ARITH_RECORDS(X, kw) expands
// X(kw, P) for the 15 records of the arithmetic, so one macro line both declares the
// instances (kw = extern, in the headers) and defines them (kw empty, in one source module).
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "acc_pixel_types.h"

#define TQACC_ARITH_RECORDS(X, kw)                                                                              \
  X(kw, ::tqacc::SPixelABGR) X(kw, ::tqacc::SPixelBGR24) X(kw, ::tqacc::SPixelComplexF32)                       \
  X(kw, ::tqacc::SPixelComplexF64) X(kw, ::tqacc::SPixelComplexI16) X(kw, ::tqacc::SPixelComplexI32)            \
  X(kw, ::tqacc::SPixelComplexU16) X(kw, ::tqacc::SPixelComplexU32) X(kw, ::tqacc::SPixelF32)                   \
  X(kw, ::tqacc::SPixelF64) X(kw, ::tqacc::SPixelGray16) X(kw, ::tqacc::SPixelGray8) X(kw, ::tqacc::SPixelRGB16) \
  X(kw, ::tqacc::SPixelRGB24) X(kw, ::tqacc::SPixelRGBA)

namespace tqacc::detail {

enum class EKind { kUNSIGNED, kSIGNED, kFLOAT };

// Records with integer components read and write them as int64_t (writes reduce modulo the
// component width); floating records as their own type.
template <typename P>
struct Components;

template <typename P, typename Value, int N, EKind K, int64_t M>
struct IntegerComponents {
  using T = int64_t;
  static constexpr int kN = N;
  static constexpr EKind kKind = K;
  static constexpr int64_t Max(int) { return M; }
};

template <>
struct Components<SPixelGray8> : IntegerComponents<SPixelGray8, uint8_t, 1, EKind::kUNSIGNED, 255> {
  static int64_t Get(const SPixelGray8& p, int) { return p.btPx; }
  static void Set(SPixelGray8& p, int, int64_t v) { p.btPx = static_cast<uint8_t>(v); }
};
template <>
struct Components<SPixelGray16> : IntegerComponents<SPixelGray16, uint16_t, 1, EKind::kUNSIGNED, 65535> {
  static int64_t Get(const SPixelGray16& p, int) { return p.u2Px; }
  static void Set(SPixelGray16& p, int, int64_t v) { p.u2Px = static_cast<uint16_t>(v); }
};
template <>
struct Components<SPixelRGB16> : IntegerComponents<SPixelRGB16, uint16_t, 3, EKind::kUNSIGNED, 63> {
  static constexpr int64_t Max(int i) { return i == 2 ? 63 : 31; }
  static int64_t Get(const SPixelRGB16& p, int i) { return i == 0 ? p.u2R : (i == 1 ? p.u2G : p.u2B); }
  static void Set(SPixelRGB16& p, int i, int64_t v) {
    if (i == 0) p.u2R = static_cast<uint16_t>(v) & 31u;
    else if (i == 1) p.u2G = static_cast<uint16_t>(v) & 31u;
    else p.u2B = static_cast<uint16_t>(v) & 63u;
  }
};
// Red, green, blue (and alpha) by name, whatever the byte order of the record.
template <typename P, int N>
struct ColourBytes : IntegerComponents<P, uint8_t, N, EKind::kUNSIGNED, 255> {
  static const auto& C(const P& p) {
    if constexpr (N == 4) return p.px.com;
    else return p;
  }
  static auto& C(P& p) {
    if constexpr (N == 4) return p.px.com;
    else return p;
  }
  static int64_t Get(const P& p, int i) {
    const auto& c = C(p);
    if constexpr (N == 4)
      if (i == 3) return c.btA;
    return i == 0 ? c.btR : (i == 1 ? c.btG : c.btB);
  }
  static void Set(P& p, int i, int64_t v) {
    auto& c = C(p);
    const auto b = static_cast<uint8_t>(v);
    if (i == 0) c.btR = b;
    else if (i == 1) c.btG = b;
    else if (i == 2) c.btB = b;
    else if constexpr (N == 4) c.btA = b;
  }
};
template <>
struct Components<SPixelRGB24> : ColourBytes<SPixelRGB24, 3> {};
template <>
struct Components<SPixelBGR24> : ColourBytes<SPixelBGR24, 3> {};
template <>
struct Components<SPixelRGBA> : ColourBytes<SPixelRGBA, 4> {};
template <>
struct Components<SPixelABGR> : ColourBytes<SPixelABGR, 4> {};

template <typename P, typename E, int N>
struct VecComponents {
  static constexpr int kN = N;
  static constexpr EKind kKind = std::is_floating_point_v<E>   ? EKind::kFLOAT
                                 : std::is_signed_v<E>         ? EKind::kSIGNED
                                                               : EKind::kUNSIGNED;
  using T = std::conditional_t<kKind == EKind::kFLOAT, E, int64_t>;
  static constexpr T Max(int) {
    if constexpr (kKind == EKind::kFLOAT) return std::numeric_limits<E>::max();
    else return static_cast<T>(std::numeric_limits<E>::max());
  }
  static T Get(const P& p, int i) { return static_cast<T>(p.vPx.m_v[i]); }
  static void Set(P& p, int i, T v) { p.vPx.m_v[i] = static_cast<E>(v); }
};
template <>
struct Components<SPixelComplexF32> : VecComponents<SPixelComplexF32, float, 2> {};
template <>
struct Components<SPixelComplexF64> : VecComponents<SPixelComplexF64, double, 2> {};
template <>
struct Components<SPixelComplexI16> : VecComponents<SPixelComplexI16, int16_t, 2> {};
template <>
struct Components<SPixelComplexU16> : VecComponents<SPixelComplexU16, uint16_t, 2> {};
template <>
struct Components<SPixelComplexI32> : VecComponents<SPixelComplexI32, int32_t, 2> {};
template <>
struct Components<SPixelComplexU32> : VecComponents<SPixelComplexU32, uint32_t, 2> {};
template <>
struct Components<SPixelRGBF32> : VecComponents<SPixelRGBF32, float, 3> {};

template <typename P, typename E>
struct ScalarComponents {
  using T = E;
  static constexpr int kN = 1;
  static constexpr EKind kKind = EKind::kFLOAT;
  static constexpr T Max(int) { return std::numeric_limits<E>::max(); }
};
template <>
struct Components<SPixelF32> : ScalarComponents<SPixelF32, float> {
  static float Get(const SPixelF32& p, int) { return p.f4Px; }
  static void Set(SPixelF32& p, int, float v) { p.f4Px = v; }
};
template <>
struct Components<SPixelF64> : ScalarComponents<SPixelF64, double> {
  static double Get(const SPixelF64& p, int) { return p.f8Px; }
  static void Set(SPixelF64& p, int, double v) { p.f8Px = v; }
};

template <typename P>
constexpr bool kIsComplex = std::is_same_v<P, SPixelComplexF32> || std::is_same_v<P, SPixelComplexF64> ||
                            std::is_same_v<P, SPixelComplexI16> || std::is_same_v<P, SPixelComplexU16> ||
                            std::is_same_v<P, SPixelComplexI32> || std::is_same_v<P, SPixelComplexU32>;
template <typename P>
constexpr bool kIsColour = std::is_same_v<P, SPixelRGB16> || std::is_same_v<P, SPixelRGB24> ||
                           std::is_same_v<P, SPixelBGR24> || std::is_same_v<P, SPixelRGBA> ||
                           std::is_same_v<P, SPixelABGR>;

// ---- the saturating rules of one component; M is the kind's upper bound, -M the lower one
// of the signed and floating kinds (0 for the unsigned ones).

template <EKind K, typename T>
inline T SatDiff(T a, T b, T M) {
  if constexpr (K == EKind::kFLOAT) {
    if (a < 0 && b > 0 && a + M < b) return -M;
    if (a > 0 && b < 0 && a - M > b) return M;
    return a - b;
  } else {
    const int64_t d = a - b;
    if (d > M) return M;  // 0 - (-32768) included: the exact result is above M
    if constexpr (K == EKind::kUNSIGNED) {
      return d < 0 ? 0 : d;
    } else {
      // Below -M only with a positive b, or for the pass-through -32768 - 0.
      return (d < -M && b > 0) ? -M : d;
    }
  }
}

template <EKind K, typename T>
inline T SatSum(T a, T b, T M) {
  if constexpr (K == EKind::kFLOAT) {
    if (a > 0 && b > 0 && M - a < b) return M;
    if (a < 0 && b < 0 && a + M < -b) return -M;
    return a + b;
  } else {
    const int64_t s = a + b;
    if (s > M) return M;
    if constexpr (K == EKind::kSIGNED) {
      if (s < -M && a < 0 && b < 0) return -M;  // -32768 + 0 passes through
    }
    return s;
  }
}

template <EKind K, typename T>
inline T SatMul(T a, T b, T M) {
  if constexpr (K == EKind::kFLOAT) {
    // A product at most half the bound cannot meet any of the tests below (their quotients are
    // within one rounding of the exact bound), so it is taken at once without a division.
    const T p = a * b;
    if (std::fabs(p) <= M * T(0.5)) return p;
    if (a == 0 || b == 0) return p;
    if (a > 0 && b > 0 && b > M / a) return M;
    if (a < 0 && b < 0 && b < M / a) return M;
    if (a > 0 && b < 0 && b < -M / a) return -M;
    if (a < 0 && b > 0 && b > -M / a) return -M;
    return p;
  } else if constexpr (K == EKind::kUNSIGNED) {
    // Unsigned 32-bit products need all 64 unsigned bits.
    const uint64_t p = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
    return p > static_cast<uint64_t>(M) ? M : static_cast<int64_t>(p);
  } else {
    const int64_t p = a * b;  // at most 2^62 in magnitude
    return p > M ? M : (p < -M ? -M : p);
  }
}

// Integer quotients truncate; a zero divisor gives M, -M or 0 after the dividend's sign (the
// callers expect a pixel for every pair). The one quotient too large for its width
// (-32768 / -1, -2147483648 / -1) wraps when stored.
template <EKind K, typename T>
inline T SatDiv(T a, T b, T M) {
  if constexpr (K == EKind::kFLOAT) {
    if (b > 0 && b < 1 && a > 0 && 1 / b > M / a) return M;
    if (b > 0 && b < 1 && a < 0 && 1 / b > M / (-a)) return -M;
    if (b < 0 && b > -1 && a > 0 && 1 / (-b) > M / a) return -M;
    if (b < 0 && b > -1 && a < 0 && 1 / (-b) > M / (-a)) return M;
    return a / b;
  } else {
    if (b == 0) return a > 0 ? M : (a < 0 ? -M : 0);
    return a / b;
  }
}

// Applies rule to every pair of equal components of a and b.
template <typename P, typename Rule>
inline P MapComponents(const P& a, const P& b, Rule rule) {
  using C = Components<P>;
  P r = a;
  for (int i = 0; i < C::kN; ++i) C::Set(r, i, rule(C::Get(a, i), C::Get(b, i), C::Max(i)));
  return r;
}

// ---- colour channels scaled to 0..1 in single precision, and the Rec. 709 weights.
inline constexpr float kWeightR = 0.2126f;
inline constexpr float kWeightG = 0.7152f;
inline constexpr float kWeightB = 0.0722f;

struct SScaledRGB {
  float r, g, b;
};
// The raw channels and their full-scale divisors.
template <typename P>
inline void RawRGB(const P& p, uint32_t& r, uint32_t& g, uint32_t& b, float& dr, float& dg, float& db) {
  if constexpr (std::is_same_v<P, SPixelRGB16>) {
    r = p.u2R, g = p.u2G, b = p.u2B, dr = 31.0f, dg = 31.0f, db = 63.0f;
  } else {
    using C = Components<P>;
    r = static_cast<uint32_t>(C::Get(p, 0)), g = static_cast<uint32_t>(C::Get(p, 1));
    b = static_cast<uint32_t>(C::Get(p, 2)), dr = dg = db = 255.0f;
  }
}
template <typename P>
inline SScaledRGB ScaledRGB(const P& p) {
  uint32_t r, g, b;
  float dr, dg, db;
  RawRGB(p, r, g, b, dr, dg, db);
  return {static_cast<float>(r) / dr, static_cast<float>(g) / dg, static_cast<float>(b) / db};
}
// (g * 0.7152 + r * 0.2126) + b * 0.0722 in single precision.
inline float Luminance(float r, float g, float b) { return (g * kWeightG + r * kWeightR) + b * kWeightB; }
template <typename P>
inline float LuminanceOf(const P& p) {
  const SScaledRGB s = ScaledRGB(p);
  return Luminance(s.r, s.g, s.b);
}

// Exact real^2 + imag^2 of an integer complex pixel: unsigned 32-bit parts reach 2^65, so the
// sum is held in 128 bits and converted to float or double once, from its exact value.
template <typename P>
inline unsigned __int128 IntegerSquares(const P& p) {
  const int64_t re = p.vPx.m_v[0], im = p.vPx.m_v[1];
  const auto mag = [](int64_t v) { return static_cast<unsigned __int128>(v < 0 ? -v : v); };
  return mag(re) * mag(re) + mag(im) * mag(im);
}

}  // namespace tqacc::detail
