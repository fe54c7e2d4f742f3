#pragma once
// The one engine under every reduction of an image region to numbers (sums, intensities,
// extremes, means, column and row sums): the per-pixel quantities, the window checks, the
// choice between the rectangle and the image's shape mask ("is_roi"), the shape's row spans
// merged per row, the row walk, and the conversions of a double to each result type.
//
// A reduction is a policy with the member
//   EStep run(const P* row, uint64_t y, uint64_t x0, uint64_t x1)
// that takes the pixels x0..x1 (both included) of row y, row[x] being pixel x; the walkers
// below call it once per rectangle row or per merged span, rows in increasing order and, within
// a row, columns in increasing order. Header-only: the plug-ins that reduce compile it in.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_components.h"
#include "acc_pixel_convert.h"
#include "acc_pixel_types.h"
#include "acc_pixelPow64.h"
#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_buffer.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

namespace tqimproc {

namespace reduction {

// The ten scalar pixel records, in the order every reduction family is instantiated.
template <typename... P>
struct TPixels {};
using TScalarPixels =
    TPixels<tqacc::SPixelComplexF32, tqacc::SPixelComplexF64, tqacc::SPixelComplexI16, tqacc::SPixelComplexI32,
            tqacc::SPixelComplexU16, tqacc::SPixelComplexU32, tqacc::SPixelF32, tqacc::SPixelF64,
            tqacc::SPixelGray16, tqacc::SPixelGray8>;

template <typename P>
constexpr bool kComplex = tqacc::detail::kIsComplex<P>;
template <typename P>
constexpr bool kFloating = tqacc::detail::Components<P>::kKind == tqacc::detail::EKind::kFLOAT;
template <typename P>
constexpr bool kGrey = std::is_same_v<P, tqacc::SPixelGray8> || std::is_same_v<P, tqacc::SPixelGray16>;

// The pixel query's non-finite flag, inlined: a NaN or infinite component of a float record.
template <typename P>
inline bool NotFinite(const P& p) {
  using C = tqacc::detail::Components<P>;
  if constexpr (kFloating<P>) {
    for (int i = 0; i < C::kN; ++i)
      if (!std::isfinite(C::Get(p, i))) return true;
  }
  return false;
}

// Part i of a pixel as a double, straight from the record's own component type.
template <typename P>
inline double PartOf(const P& p, int i) {
  if constexpr (kComplex<P>) return static_cast<double>(p.vPx.m_v[i]);
  else return static_cast<double>(tqacc::detail::Components<P>::Get(p, 0));
}

// re·re + im·im in double for complex records (the square of the magnitude, before its root),
// the value for the others: ordered like the magnitude, so extremes can be searched on it.
template <typename P>
inline double MagnitudeKey(const P& p) {
  if constexpr (kComplex<P>) {
    const double re = PartOf(p, 0), im = PartOf(p, 1);
    return re * re + im * im;
  } else {
    return PartOf(p, 0);
  }
}
template <typename P>
inline double KeyToMagnitude(double key) {
  if constexpr (kComplex<P>) return std::sqrt(key);
  else return key;
}

// The power of a pixel as tqacc::PixelPow64 gives it (REAL32 and CPXF32 squared in float, then
// widened; integer parts without wrap-around), in forms the compiler can vectorise: 16-bit parts
// square exactly in double.
template <typename P>
inline double PowerOf(const P& p) {
  if constexpr (std::is_same_v<P, tqacc::SPixelF32>) {
    return static_cast<double>(p.f4Px * p.f4Px);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelComplexF32>) {
    return static_cast<double>(p.vPx.m_v[0] * p.vPx.m_v[0] + p.vPx.m_v[1] * p.vPx.m_v[1]);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelComplexI32> || std::is_same_v<P, tqacc::SPixelComplexU32>) {
    return tqacc::PixelPow64(p);
  } else {
    const double v = PartOf(p, 0);
    if constexpr (kComplex<P>) {
      const double im = PartOf(p, 1);
      return v * v + im * im;
    } else {
      return v * v;
    }
  }
}

// Part i of a float record in its own type (float or double).
template <typename P>
inline auto RawPart(const P& p, int i) {
  if constexpr (kComplex<P>) return p.vPx.m_v[i];
  else return tqacc::detail::Components<P>::Get(p, 0);
}
// A NaN or infinite part, as a comparison the compiler can vectorise; made in the part's own
// type, so that a float record's check takes twice the pixels per vector a double one would.
template <typename P>
inline bool PartNotFinite(const P& p, int i) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(RawPart(p, 0))>>;
  return !(std::fabs(RawPart(p, i)) <= std::numeric_limits<T>::max());
}
template <typename P>
inline bool NotFiniteFast(const P& p) {
  if constexpr (kFloating<P>) {
    bool bad = PartNotFinite(p, 0);
    if constexpr (kComplex<P>) bad |= PartNotFinite(p, 1);
    return bad;
  } else {
    return false;
  }
}

// ---- block loops, vectorised for the machine's widest vectors (picked once, at run time)

enum class EIsa { kBASE, kAVX2, kAVX512 };
inline EIsa MachineIsa() {
  static const EIsa isa = __builtin_cpu_supports("avx512f") ? EIsa::kAVX512
                          : __builtin_cpu_supports("avx2") ? EIsa::kAVX2
                                                            : EIsa::kBASE;
  return isa;
}

// Sum of f(px[i]) over n pixels in kLANES independent lanes (the order of a call's additions
// is free); a non-finite term leaves the result non-finite. More lanes hide the latency of the
// additions where a term is cheap to compute.
template <int kLANES = 16, typename P, typename F>
[[gnu::always_inline]] inline double LaneSum(const P* px, uint64_t n, F f) {
  double lane[kLANES] = {};
  uint64_t i = 0;
  for (; i + kLANES <= n; i += kLANES) {
#pragma omp simd
    for (int k = 0; k < kLANES; ++k) lane[k] += f(px[i + k]);
  }
  double s = 0.0;
  for (int k = 0; k < kLANES; ++k) s += lane[k];
  for (; i < n; ++i) s += f(px[i]);
  return s;
}

// A column from x on (before end), at or before the first whose pixel can change or tie the
// running extreme m (a magnitude at least m for the maximum, at most m for the minimum) or has a
// non-finite part; end when there is none.
// The search compares keys (no square root per pixel) with a bound a little looser than the
// extreme's square, so it may offer a pixel that cannot reach, never miss one that can.
template <bool kMax, typename P>
inline double KeyBound(double m) {
  if constexpr (!kComplex<P>) return m;
  else if constexpr (kMax) return m <= 0 ? -std::numeric_limits<double>::infinity() : m * m * (1 - 0x1p-50);
  else return m * m * (1 + 0x1p-50);
}
template <bool kMax, typename P>
[[gnu::always_inline]] inline int Reaches(const P& p, double bound) {
  // Branch-free (no short-circuit), so that a block of these vectorises.
  const double key = MagnitudeKey(p);
  int reach = kMax ? (key >= bound) : (key <= bound);
  if constexpr (kFloating<P>) {
    reach |= PartNotFinite(p, 0);
    if constexpr (kComplex<P>) reach |= PartNotFinite(p, 1);
  }
  return reach;
}
template <bool kMax, typename P>
[[gnu::always_inline]] inline uint64_t NextReachingBody(const P* px, uint64_t x, uint64_t end, double m) {
  const double bound = KeyBound<kMax, P>(m);
  // Chunks of 256 pixels in sixteen lanes of flags; in the chunk that holds a candidate the
  // flags of all its pixels are taken again as bytes (vectorised too) and the first set one is
  // found eight at a time, so that ties spread over an image cost no pixel-by-pixel search.
  constexpr int kLANES = 16;
  constexpr uint64_t kCHUNK = 256;
  for (; x + kCHUNK <= end; x += kCHUNK) {
    int hit[kLANES] = {};
    for (uint64_t j = 0; j < kCHUNK; j += kLANES) {
#pragma omp simd
      for (int k = 0; k < kLANES; ++k) hit[k] |= Reaches<kMax>(px[x + j + k], bound);
    }
    int any = 0;
    for (int k = 0; k < kLANES; ++k) any |= hit[k];
    if (!any) continue;
    alignas(64) uint8_t flag[kCHUNK];
#pragma omp simd
    for (uint64_t j = 0; j < kCHUNK; ++j) flag[j] = static_cast<uint8_t>(Reaches<kMax>(px[x + j], bound));
    for (uint64_t j = 0; j < kCHUNK; j += 8) {
      uint64_t word;
      std::memcpy(&word, flag + j, sizeof(word));
      if (word) return x + j + static_cast<uint64_t>(__builtin_ctzll(word)) / 8;  // little-endian bytes
    }
  }
  for (; x < end; ++x)
    if (Reaches<kMax>(px[x], bound)) return x;
  return end;
}
template <typename P>
[[gnu::always_inline]] inline uint64_t NextMaxCandidateBody(const P* px, uint64_t x, uint64_t end, double m) {
  return NextReachingBody<true>(px, x, end, m);
}
template <typename P>
[[gnu::always_inline]] inline uint64_t NextMinCandidateBody(const P* px, uint64_t x, uint64_t end, double m) {
  return NextReachingBody<false>(px, x, end, m);
}

// One body per pixel record, compiled for AVX-512, AVX2 and the baseline; the machine's is called.
#define TQ_IMPROC_ISA_DISPATCH(Ret, name, params, args)                                     \
  template <typename P>                                                                     \
  [[gnu::target("avx512f,avx512dq,avx512vl,avx512bw")]] Ret name##Avx512 params {          \
    return name##Body args;                                                                 \
  }                                                                                         \
  template <typename P>                                                                     \
  [[gnu::target("avx2")]] Ret name##Avx2 params {                                           \
    return name##Body args;                                                                 \
  }                                                                                         \
  template <typename P>                                                                     \
  Ret name##Base params {                                                                   \
    return name##Body args;                                                                 \
  }                                                                                         \
  template <typename P>                                                                     \
  inline Ret name params {                                                                  \
    switch (MachineIsa()) {                                                                 \
      case EIsa::kAVX512:                                                                   \
        return name##Avx512 args;                                                           \
      case EIsa::kAVX2:                                                                     \
        return name##Avx2 args;                                                             \
      default:                                                                              \
        return name##Base args;                                                             \
    }                                                                                       \
  }

template <typename P>
[[gnu::always_inline]] inline double MagnitudeSumBody(const P* px, uint64_t n) {
  return LaneSum(px, n, [](const P& p) { return KeyToMagnitude<P>(MagnitudeKey(p)); });
}
template <typename P>
[[gnu::always_inline]] inline double PowerSumBody(const P* px, uint64_t n) {
  return LaneSum(px, n, [](const P& p) { return PowerOf(p); });
}
// Grey values and their squares summed exactly; n at most 65536, so the values (below 2^16)
// cannot wrap 32 bits, nor their squares 64 bits. 32-bit lanes hold twice the values of 64-bit ones.
template <typename P>
[[gnu::always_inline]] inline uint64_t GreySumBody(const P* px, uint64_t n) {
  uint32_t s = 0;
#pragma omp simd reduction(+ : s)
  for (uint64_t i = 0; i < n; ++i) s += static_cast<uint32_t>(tqacc::detail::Components<P>::Get(px[i], 0));
  return s;
}
template <typename P>
[[gnu::always_inline]] inline uint64_t GreyPowerSumBody(const P* px, uint64_t n) {
  uint64_t s = 0;
#pragma omp simd reduction(+ : s)
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t v = static_cast<uint64_t>(tqacc::detail::Components<P>::Get(px[i], 0));
    s += v * v;
  }
  return s;
}
// Whether a run holds a pixel with a NaN or infinite part.
template <typename P>
[[gnu::always_inline]] inline bool AnyNotFiniteBody(const P* px, uint64_t n) {
  int bad = 0;
#pragma omp simd reduction(| : bad)
  for (uint64_t i = 0; i < n; ++i) bad |= NotFiniteFast(px[i]) ? 1 : 0;
  return 0 != bad;
}
TQ_IMPROC_ISA_DISPATCH(bool, AnyNotFinite, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(uint64_t, GreySum, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(uint64_t, GreyPowerSum, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(double, MagnitudeSum, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(double, PowerSum, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(uint64_t, NextMaxCandidate, (const P* px, uint64_t x, uint64_t end, double m), (px, x, end, m))
TQ_IMPROC_ISA_DISPATCH(uint64_t, NextMinCandidate, (const P* px, uint64_t x, uint64_t end, double m), (px, x, end, m))
template <int K>
struct SSums {
  double v[K];
};

// Three sums of f(p) = (q0, q1, q2) in kLANES lanes each (the order of a call's additions is
// free; sixteen lanes, two vectors per sum, keep the additions from waiting on each other).
template <int kLANES, typename P, typename F>
[[gnu::always_inline]] inline SSums<3> LaneSums3(const P* px, uint64_t n, F f) {
  double a[kLANES] = {}, b[kLANES] = {}, c[kLANES] = {};
  uint64_t i = 0;
  for (; i + kLANES <= n; i += kLANES) {
#pragma omp simd
    for (int l = 0; l < kLANES; ++l) {
      double q0, q1, q2;
      f(px[i + l], q0, q1, q2);
      a[l] += q0;
      b[l] += q1;
      c[l] += q2;
    }
  }
  SSums<3> s{};
  for (int l = 0; l < kLANES; ++l) {
    s.v[0] += a[l];
    s.v[1] += b[l];
    s.v[2] += c[l];
  }
  for (; i < n; ++i) {
    double q0, q1, q2;
    f(px[i], q0, q1, q2);
    s.v[0] += q0;
    s.v[1] += q1;
    s.v[2] += q2;
  }
  return s;
}

// Real part, imaginary part and modulus of complex pixels, summed.
template <typename P>
[[gnu::always_inline]] inline SSums<3> PartSumsBody(const P* px, uint64_t n) {
  return LaneSums3<16>(px, n, [](const P& p, double& q0, double& q1, double& q2) {
    const double re = PartOf(p, 0), im = PartOf(p, 1);
    q0 = re;
    q1 = im;
    q2 = std::sqrt(re * re + im * im);
  });
}
TQ_IMPROC_ISA_DISPATCH(SSums<3>, PartSums, (const P* px, uint64_t n), (px, n))
// TQ_IMPROC_ISA_DISPATCH stays defined: other reductions stamp their block loops with it.

}  // namespace reduction

// The magnitude that every reduction accumulates or compares: the modulus of a complex pixel
// (parts widened to double, all arithmetic in double, so integer parts never wrap), the signed
// value of a real or grey pixel. NaN and infinities pass through.
template <typename P>
inline double pixelMagnitude(P p) {
  return reduction::KeyToMagnitude<P>(reduction::MagnitudeKey(p));
}

// Result type of the sum and intensity kernels per pixel record: uint32 for GRAY8, uint64 for
// GRAY16, float for CPXI16 and CPXU16, double for the others.
template <typename P>
using SumTypeOf = std::conditional_t<
    std::is_same_v<P, tqacc::SPixelGray8>, uint32_t,
    std::conditional_t<std::is_same_v<P, tqacc::SPixelGray16>, uint64_t,
                       std::conditional_t<std::is_same_v<P, tqacc::SPixelComplexI16> ||
                                              std::is_same_v<P, tqacc::SPixelComplexU16>,
                                          float, double>>>;

namespace reduction {

// ---- conversions of a double to the result types (defined for every input)

// Nearest float, ties to even; beyond the float range an infinity of the sign (the largest
// float's half-way point rounds up, its last mantissa bit being odd).
inline float ToFloat(double x) {
  constexpr double kHalfway = static_cast<double>(FLT_MAX) + 0x1p103;
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x >= kHalfway) return std::numeric_limits<float>::infinity();
  if (x <= -kHalfway) return -std::numeric_limits<float>::infinity();
  if (x > static_cast<double>(FLT_MAX)) return FLT_MAX;
  if (x < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
  return static_cast<float>(x);
}
// uint8 / uint16: truncated to signed 32 bits (outside that range: 0), low bits kept.
template <typename T>
inline T FromDouble(double x) {
  if constexpr (std::is_same_v<T, uint8_t>) return tqacc::Low8(tqacc::T32(x));
  else if constexpr (std::is_same_v<T, uint16_t>) return tqacc::Low16(tqacc::T32(x));
  else if constexpr (std::is_same_v<T, float>) return ToFloat(x);
  else return x;
}

// ---- the window and its checks

// Columns x0..x1 and rows y0..y1, both ends included, in the image's own pixel grid.
struct SWindow {
  uint64_t x0, x1, y0, y1;
};

// The five checks shared by every reduction, in their order; errors in the caller's scope.
inline tqcore::CExpected<bool> CheckWindow(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                           const SWindow& w) {
  char text[512];
  if (image.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  const uint64_t width = image.widthInPixel(), height = image.heightInPixel();
  if (w.x1 >= width)
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Error, the xEnd [%zu] must be less of image width [%zu].",
                                static_cast<size_t>(w.x1), static_cast<size_t>(width)));
  if (w.y1 >= height)
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Error, the yEnd [%zu] must be less of image height [%zu].",
                                static_cast<size_t>(w.y1), static_cast<size_t>(height)));
  if (w.x1 < w.x0)
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Error, the xEnd [%zu] must be higher  than xStart [%zu].",
                                static_cast<size_t>(w.x1), static_cast<size_t>(w.x0)));
  if (w.y1 < w.y0)
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Error, the yEnd [%zu] must be higher than yStart.",
                                static_cast<size_t>(w.y1)));
  return true;
}

// ---- region selection

enum class ERegion { kRECTANGLE, kSHAPE };

// The image's own "is_roi": absent (or a NIL image, whose properties cannot be read) selects
// the rectangle, the exact value 1 the shape; a read that fails is the result, unchanged.
inline tqcore::CExpected<ERegion> SelectRegion(const tqacc::CImage2D& image) {
  if (image.isNIL()) return ERegion::kRECTANGLE;
  const tqcore::CProperties& properties = image.properties();
  if (!properties.contains("is_roi")) return ERegion::kRECTANGLE;
  tqcore::CError failure;
  bool failed = false;
  const unsigned int value = tqcore::PGet<unsigned int>(
      properties, "is_roi", 0u, [&failure, &failed](const std::string&, const tqcore::CError& error) {
        failure = error;
        failed = true;
      });
  if (failed) return failure;
  return 1u == value ? ERegion::kSHAPE : ERegion::kRECTANGLE;
}

// Rectangle or shape form of one reduction, chosen by the image; both are callables that
// return the same CExpected type.
template <typename Rectangle, typename Shape>
inline auto ByRegion(const tqacc::CImage2D& image, Rectangle&& rectangle, Shape&& shape) -> decltype(rectangle()) {
  tqcore::CExpected<ERegion> region = SelectRegion(image);
  if (region.isError()) return region.error();
  return ERegion::kSHAPE == region.get() ? shape() : rectangle();
}

// ---- the shape's spans

// The spans of the image's "shape" in the image's own grid: each span moved by the origin
// ("x", "y", 0 when absent or unreadable; parts left of or above the origin dropped), clipped
// to the window (both ends included), then sorted by row and column and merged where spans of
// neighbouring convex pieces overlap or touch, so every pixel is visited once. An unreadable
// "shape" fails with "Error shape <the read's full error text>".
inline tqcore::CExpected<std::vector<tqacc::SLine>> ShapeSpans(const tqcore::CCoreTrace& ___ct,
                                                               const tqacc::CImage2D& image, const SWindow& w) {
  const tqcore::CProperties properties = image.properties();
  const uint64_t originX = tqcore::PGet<uint64_t>(properties, "x", 0);
  const uint64_t originY = tqcore::PGet<uint64_t>(properties, "y", 0);
  char text[512];
  bool failed = false;
  const tqacc::CShape shape = tqcore::PGet<tqacc::CShape>(
      properties, "shape", tqacc::CShape(), [&text, &failed](const std::string& key, const tqcore::CError& error) {
        tqcore::TqF(text, sizeof(text), "Error %s %s", key.c_str(), error.message());
        failed = true;
      });
  if (failed) return TQ_ERROR(text);
  std::vector<tqacc::SLine> lines;
  shape.scanlines(lines, 1000000);
  std::vector<tqacc::SLine> spans;
  spans.reserve(lines.size());
  for (const tqacc::SLine& line : lines) {
    if (line.szRow < originY || line.szLastColumn < originX || line.szFirstColumn > line.szLastColumn) continue;
    const uint64_t row = line.szRow - originY;
    if (row < w.y0 || row > w.y1) continue;
    const uint64_t first = std::max(line.szFirstColumn < originX ? 0 : line.szFirstColumn - originX, w.x0);
    const uint64_t last = std::min(line.szLastColumn - originX, w.x1);
    if (first > last) continue;
    spans.push_back({row, first, last});
  }
  std::sort(spans.begin(), spans.end(), [](const tqacc::SLine& a, const tqacc::SLine& b) {
    return a.szRow != b.szRow ? a.szRow < b.szRow : a.szFirstColumn < b.szFirstColumn;
  });
  std::vector<tqacc::SLine> merged;
  merged.reserve(spans.size());
  for (const tqacc::SLine& s : spans) {
    if (!merged.empty() && merged.back().szRow == s.szRow && s.szFirstColumn <= merged.back().szLastColumn + 1) {
      merged.back().szLastColumn = std::max(merged.back().szLastColumn, s.szLastColumn);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

// ---- the walk

// What a policy's run tells the walker: go on, or stop here (the policy keeps why).
enum class EStep { kGO, kSTOP };

template <typename P>
inline tqcore::CExpected<const P*> RowAt(const tqcore::CCoreTrace& ___ct, tqacc::CImage2DPixelReader<P>& reader,
                                         uint64_t y) {
  tqcore::CExpected<const P*> row = reader.scanlineAt(0, y);
  if (row.isError()) return row.error();
  if (nullptr == row.get()) return TQ_ERROR("Input scan-line is NULL");
  return row.get();
}

// Every row of the window, one row access per row.
template <typename P, typename Policy>
inline tqcore::CExpected<bool> WalkRectangle(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                             const SWindow& w, Policy& policy) {
  tqacc::CImage2DPixelReader<P> reader(image);
  for (uint64_t y = w.y0; y <= w.y1; ++y) {
    tqcore::CExpected<const P*> row = RowAt(___ct, reader, y);
    if (row.isError()) return row.error();
    if (EStep::kSTOP == policy.run(row.get(), y, w.x0, w.x1)) break;
  }
  return true;
}

// Every merged span, one row access per span.
template <typename P, typename Policy>
inline tqcore::CExpected<bool> WalkSpans(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                         const std::vector<tqacc::SLine>& spans, Policy& policy) {
  tqacc::CImage2DPixelReader<P> reader(image);
  for (const tqacc::SLine& s : spans) {
    tqcore::CExpected<const P*> row = RowAt(___ct, reader, s.szRow);
    if (row.isError()) return row.error();
    if (EStep::kSTOP == policy.run(row.get(), s.szRow, s.szFirstColumn, s.szLastColumn)) break;
  }
  return true;
}

// The rectangle by groups of up to kROW_GROUP rows, for reductions that keep an accumulator per
// column: run(rows, k, y, x0, x1) gets the k rows y..y+k-1 (rows[i][x] being pixel x of row
// y+i) and the columns x0..x1, at most kGROUP_COLUMNS of them, so that a group's part of its
// rows stays in the second-level cache between a check and the additions. A column's
// accumulator is loaded and stored once per group instead of once per row, while the rows are
// still read as long sequential streams (blocks of columns walked down the rows would read
// short strided pieces, which the memory prefetchers follow badly). No stop.
constexpr int kROW_GROUP = 4;
constexpr uint64_t kGROUP_COLUMNS = 8192;
template <typename P, typename Run>
inline tqcore::CExpected<bool> WalkRowGroups(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                             const SWindow& w, Run&& run, uint64_t columns = kGROUP_COLUMNS) {
  tqacc::CImage2DPixelReader<P> reader(image);
  for (uint64_t y = w.y0; y <= w.y1; y += kROW_GROUP) {
    const P* rows[kROW_GROUP];
    int k = 0;
    for (; k < kROW_GROUP && y + k <= w.y1; ++k) {
      tqcore::CExpected<const P*> row = RowAt(___ct, reader, y + k);
      if (row.isError()) return row.error();
      rows[k] = row.get();
    }
    for (uint64_t x0 = w.x0;; x0 += kGROUP_COLUMNS) {
      const uint64_t x1 = w.x1 - x0 < columns ? w.x1 : x0 + (columns - 1);
      run(rows, k, y, x0, x1);
      if (x1 == w.x1) break;
    }
    if (w.y1 - y < kROW_GROUP) break;
  }
  return true;
}

// The window's spans of the image's shape, walked; errors as ShapeSpans and WalkSpans.
template <typename P, typename Policy>
inline tqcore::CExpected<bool> WalkShape(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                         const SWindow& w, Policy& policy) {
  tqcore::CExpected<std::vector<tqacc::SLine>> spans = ShapeSpans(___ct, image, w);
  if (spans.isError()) return spans.error();
  return WalkSpans<P>(___ct, image, spans.get(), policy);
}

}  // namespace reduction
}  // namespace tqimproc
