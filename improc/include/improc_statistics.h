#pragma once
// Reductions of an image region (rectangle or the image's shape mask, see improc_reduction.h):
// sums of magnitudes and of powers, and the maximum and minimum with the positions that hold
// them. The named templates are thin entries over two policies of the engine, so that each
// keeps its own trace name; the plug-ins that offer these reductions instantiate them.
#include <cstring>

#include "improc_reduction.h"

namespace tqimproc {

namespace reduction {

// ---- sums

enum class EQuantity { kMAGNITUDE, kPOWER };

template <typename P, EQuantity Q>
inline double Quantity(const P& p) {
  if constexpr (EQuantity::kMAGNITUDE == Q) return pixelMagnitude(p);
  else return PowerOf(p);
}

// Sum of magnitudes or powers. Grey records add exactly in 64-bit integers; the others in
// double. A non-finite pixel writes "ERROR nan or Inf." at debug level and is left out
// (skipNonFinite), or ends the walk with NaN (a NaN component) or +Inf as the value.
template <typename P, EQuantity Q>
class CSum {
 public:
  CSum(const tqcore::CCoreTrace& trace, bool skipNonFinite) : m_trace(trace), m_skip(skipNonFinite) {}

  EStep run(const P* row, uint64_t, uint64_t x0, uint64_t x1) {
    const P* px = row + x0;
    const uint64_t n = x1 - x0 + 1;
    if constexpr (kGrey<P>) {
      // Chunks small enough that their sum cannot wrap; the total checks its additions.
      constexpr uint64_t kCHUNK = 65536;
      for (uint64_t i = 0; i < n; i += kCHUNK) {
        const uint64_t m = std::min(n - i, kCHUNK);
        const uint64_t s = EQuantity::kMAGNITUDE == Q ? GreySum(px + i, m) : GreyPowerSum(px + i, m);
        m_overflow |= __builtin_add_overflow(m_exact, s, &m_exact);
      }
      return EStep::kGO;
    } else {
      const double s = EQuantity::kMAGNITUDE == Q ? MagnitudeSum(px, n) : PowerSum(px, n);
      if (std::isfinite(s)) {
        m_sum += s;
        return EStep::kGO;
      }
      return runOneByOne(px, n);
    }
  }

  // The value in SumTypeOf<P>; a grey total beyond that type is an error, never wrapped.
  tqcore::CExpected<SumTypeOf<P>> result() const {
    using T = SumTypeOf<P>;
    const tqcore::CCoreTrace& ___ct = m_trace;
    if constexpr (kGrey<P>) {
      if (m_overflow || m_exact > std::numeric_limits<T>::max())
        return TQ_ERROR("Result does not fit the result type");
      return static_cast<T>(m_exact);
    } else {
      return FromDouble<T>(m_sum);
    }
  }

 private:
  // The walk-order rule for a run that holds a non-finite quantity.
  EStep runOneByOne(const P* px, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      if (NotFinite(px[i])) [[unlikely]] {
        m_trace.logD(nullptr, "ERROR nan or Inf.");
        if (m_skip) continue;
        m_sum = HasNaN(px[i]) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        return EStep::kSTOP;
      }
      m_sum += Quantity<P, Q>(px[i]);
    }
    return EStep::kGO;
  }
  static bool HasNaN(const P& p) {
    using C = tqacc::detail::Components<P>;
    for (int i = 0; i < C::kN; ++i)
      if (std::isnan(C::Get(p, i))) return true;
    return false;
  }

  const tqcore::CCoreTrace& m_trace;
  bool m_skip;
  double m_sum = 0.0;
  uint64_t m_exact = 0;
  bool m_overflow = false;
};

template <typename P, EQuantity Q, ERegion R>
tqcore::CExpected<SumTypeOf<P>> Sum(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                            const SWindow& w, bool skipNonFinite) {
  tqcore::CExpected<bool> checked = CheckWindow(___ct, image, w);
  if (checked.isError()) return checked.error();
  CSum<P, Q> sum(___ct, skipNonFinite);
  tqcore::CExpected<bool> walked =
      ERegion::kSHAPE == R ? WalkShape<P>(___ct, image, w, sum) : WalkRectangle<P>(___ct, image, w, sum);
  if (walked.isError()) return walked.error();
  return sum.result();
}

// ---- extremes with their positions

enum class EExtreme { kMAX, kMIN };

template <EExtreme D>
struct SExtremeTexts;
template <>
struct SExtremeTexts<EExtreme::kMAX> {
  static constexpr double kSTART = -1.7976931348623157e308;
  static constexpr const char* kROOM =
      "Error. The input buffer must contain at least 1 items capacity to store maximum coordinates (x,y).";
  static constexpr const char* kREPLICA =
      "Find replica maximum in pixel (%zu,%zu) with value %f not stored due to buffer full up";
  static constexpr const char* kTOO_MANY = "Too many maximum pixel.";
};
template <>
struct SExtremeTexts<EExtreme::kMIN> {
  static constexpr double kSTART = 1.7976931348623157e308;
  static constexpr const char* kROOM =
      "Error. The input buffer must contain at least 1 items capacity to store minimum coordinates (x,y).";
  static constexpr const char* kREPLICA =
      "Find replica minimum in pixel (%zu,%zu) with value %f not stored due to buffer full up";
  static constexpr const char* kTOO_MANY = "Too many minimum pixel.";
};

// The replicas of the extreme that find no room: the shape form drops them with a warning each
// and gives up after 100 in one call; the rectangle form drops them silently.
constexpr uint64_t kMAX_DROPPED_REPLICAS = 100;

// Zeroes the buffer's whole capacity and empties it (a buffer without storage is left alone);
// returns its capacity in 16-byte position records.
inline uint64_t PrepareRecords(tqcore::CBuffer& buffer) {
  tqcore::CUnsafeBufferWriter writer(buffer);
  if (writer.isNIL() || 0 == writer.capacityInBytes()) return 0;
  writer.zeroize();
  writer.clear();
  return writer.capacityInBytes() / 16;
}

// The running extreme of the magnitudes and the positions (column, row; two native u64) that
// hold it, in walk order, up to the buffer's room. Ties need exact equality; a NaN never ties.
template <typename P, EExtreme D>
class CExtreme {
 public:
  CExtreme(const tqcore::CCoreTrace& trace, tqcore::CBuffer& buffer, uint64_t room, bool warnDropped)
      : m_trace(trace), m_writer(buffer), m_room(room), m_free(room), m_warnDropped(warnDropped) {}

  EStep run(const P* row, uint64_t y, uint64_t x0, uint64_t x1) {
    // Only the pixels that can reach the running extreme (or are not finite) are looked at
    // one by one; the search for them is vectorised.
    for (uint64_t x = x0;; ++x) {
      x = EExtreme::kMAX == D ? NextMaxCandidate(row, x, x1 + 1, m_extreme) : NextMinCandidate(row, x, x1 + 1, m_extreme);
      if (x > x1) break;
      const P& p = row[x];
      if (NotFinite(p)) [[unlikely]] {
        m_trace.logD(nullptr, "ERROR: pixel (%zu,%zu) is Nan or Inf", static_cast<size_t>(x), static_cast<size_t>(y));
        continue;
      }
      const double v = pixelMagnitude(p);
      if (Better(v, m_extreme)) {
        restart();
        m_extreme = v;
        record(x, y);
        m_free = m_room - 1;
      } else if (v == m_extreme) {
        if (m_free > 0) {
          record(x, y);
          --m_free;
        } else if (m_warnDropped) {
          m_trace.logW(nullptr, SExtremeTexts<D>::kREPLICA, static_cast<size_t>(x), static_cast<size_t>(y), v);
          if (++m_dropped > kMAX_DROPPED_REPLICAS) {
            m_tooMany = true;
            return EStep::kSTOP;
          }
        }
      }
    }
    return EStep::kGO;
  }

  bool tooMany() const { return m_tooMany; }
  double extreme() const { return m_extreme; }

 private:
  static bool Better(double v, double than) {
    if constexpr (EExtreme::kMAX == D) return v > than;
    else return v < than;
  }
  // A new extreme: the records written since the last restart are zeroed (the rest of the
  // capacity is zero already) and the list is emptied.
  void restart() {
    const uint64_t written = m_writer.countInBytes();
    if (written > 0) std::memset(m_writer.unsafeBytePtrAt(0), 0, written);
    m_writer.clear();
  }
  void record(uint64_t x, uint64_t y) {
    const uint64_t item[2] = {x, y};
    std::memcpy(m_writer.unsafeBytePtrAt(m_writer.countInBytes()), item, sizeof(item));
    m_writer.nopWrite(m_writer.countInBytes() + sizeof(item));
  }

  const tqcore::CCoreTrace& m_trace;
  tqcore::CUnsafeBufferWriter m_writer;
  uint64_t m_room;
  uint64_t m_free;
  bool m_warnDropped;
  uint64_t m_dropped = 0;
  bool m_tooMany = false;
  double m_extreme = SExtremeTexts<D>::kSTART;
};

// The extreme of the region in double (the caller converts it), its positions in the buffer.
template <typename P, EExtreme D, ERegion R>
tqcore::CExpected<double> Extreme(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                         const SWindow& w, tqcore::CBuffer& coordinates) {
  tqcore::CExpected<bool> checked = CheckWindow(___ct, image, w);
  if (checked.isError()) return checked.error();
  const uint64_t room = PrepareRecords(coordinates);
  if (0 == room) return TQ_ERROR(SExtremeTexts<D>::kROOM);
  CExtreme<P, D> extreme(___ct, coordinates, room, ERegion::kSHAPE == R);
  tqcore::CExpected<bool> walked = ERegion::kSHAPE == R ? WalkShape<P>(___ct, image, w, extreme)
                                                         : WalkRectangle<P>(___ct, image, w, extreme);
  if (walked.isError()) return walked.error();
  if (extreme.tooMany()) return TQ_ERROR(SExtremeTexts<D>::kTOO_MANY);
  return extreme.extreme();
}

template <typename P, typename T, EExtreme D, ERegion R>
inline tqcore::CExpected<bool> ExtremeTo(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                         const SWindow& w, T& out, tqcore::CBuffer& coordinates) {
  tqcore::CExpected<double> extreme = Extreme<P, D, R>(___ct, image, w, coordinates);
  if (extreme.isError()) return extreme.error();
  out = FromDouble<T>(extreme.get());
  return true;
}

// The walks of one pixel record, all forms: a plug-in declares them for every record with
// kw = extern next to its dispatchers and defines them (kw empty) in modules of a few records
// each, so that no module compiles all forty.
#define TQ_IMPROC_REDUCTION_INSTANCES(kw, P)                                                                      \
  TQ_IMPROC_REDUCTION_SUM(kw, P, kMAGNITUDE, kRECTANGLE) TQ_IMPROC_REDUCTION_SUM(kw, P, kMAGNITUDE, kSHAPE)        \
  TQ_IMPROC_REDUCTION_SUM(kw, P, kPOWER, kRECTANGLE) TQ_IMPROC_REDUCTION_SUM(kw, P, kPOWER, kSHAPE)                \
  TQ_IMPROC_REDUCTION_EXTREME(kw, P, kMAX, kRECTANGLE) TQ_IMPROC_REDUCTION_EXTREME(kw, P, kMAX, kSHAPE)            \
  TQ_IMPROC_REDUCTION_EXTREME(kw, P, kMIN, kRECTANGLE) TQ_IMPROC_REDUCTION_EXTREME(kw, P, kMIN, kSHAPE)
#define TQ_IMPROC_REDUCTION_SUM(kw, P, Q, R)                                                                      \
  kw template tqcore::CExpected<tqimproc::SumTypeOf<P>>                                                       \
  tqimproc::reduction::Sum<P, tqimproc::reduction::EQuantity::Q, tqimproc::reduction::ERegion::R>(            \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&, bool);
#define TQ_IMPROC_REDUCTION_EXTREME(kw, P, D, R)                                                                  \
  kw template tqcore::CExpected<double>                                                                         \
  tqimproc::reduction::Extreme<P, tqimproc::reduction::EExtreme::D, tqimproc::reduction::ERegion::R>(         \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&, tqcore::CBuffer&);
// The ten records, for the declarations.
#define TQ_IMPROC_SCALAR_RECORDS(X, kw)                                                                           \
  X(kw, ::tqacc::SPixelComplexF32) X(kw, ::tqacc::SPixelComplexF64) X(kw, ::tqacc::SPixelComplexI16)             \
  X(kw, ::tqacc::SPixelComplexI32) X(kw, ::tqacc::SPixelComplexU16) X(kw, ::tqacc::SPixelComplexU32)             \
  X(kw, ::tqacc::SPixelF32) X(kw, ::tqacc::SPixelF64) X(kw, ::tqacc::SPixelGray16) X(kw, ::tqacc::SPixelGray8)

}  // namespace reduction

// ---- the named kernels: (image, xStart, xEnd, yStart, yEnd, ...), bounds both included

#define TQ_IMPROC_REDUCTION_SCOPE(fn) \
  TQ_TRACE_MODULE("improc_statistics"); \
  TQ_TRACE_SCOPE(fn)

// The sums: (image, xStart, xEnd, yStart, yEnd, skipNonFinite) -> SumTypeOf<P>.
#define TQ_IMPROC_SUM_KERNEL(name, Q, R)                                                                         \
  template <typename P>                                                                                         \
  tqcore::CExpected<SumTypeOf<P>> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd,           \
                                       uint64_t yStart, uint64_t yEnd, bool skipNonFinite) {                    \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::Sum<P, reduction::EQuantity::Q, reduction::ERegion::R>(                                   \
        ___ct, image, {xStart, xEnd, yStart, yEnd}, skipNonFinite);                                             \
  }
TQ_IMPROC_SUM_KERNEL(computeSum, kMAGNITUDE, kRECTANGLE)
TQ_IMPROC_SUM_KERNEL(computeIntensity, kPOWER, kRECTANGLE)
TQ_IMPROC_SUM_KERNEL(computeSumShape, kMAGNITUDE, kSHAPE)
TQ_IMPROC_SUM_KERNEL(computeIntensityShape, kPOWER, kSHAPE)
#undef TQ_IMPROC_SUM_KERNEL

// The entries that pick the form by the image's "is_roi".
#define TQ_IMPROC_SUM_ENTRY(name, rectangle, shape)                                                              \
  template <typename P>                                                                                         \
  tqcore::CExpected<SumTypeOf<P>> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd,           \
                                       uint64_t yStart, uint64_t yEnd, bool skipNonFinite) {                    \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::ByRegion(                                                                                 \
        image, [&] { return rectangle<P>(image, xStart, xEnd, yStart, yEnd, skipNonFinite); },                  \
        [&] { return shape<P>(image, xStart, xEnd, yStart, yEnd, skipNonFinite); });                            \
  }
TQ_IMPROC_SUM_ENTRY(imageSum, computeSum, computeSumShape)
TQ_IMPROC_SUM_ENTRY(imageIntensity, computeIntensity, computeIntensityShape)
#undef TQ_IMPROC_SUM_ENTRY

// The extremes: T is unsigned char, unsigned short, float or double (conversions of
// reduction::FromDouble); the positions go to coordinates as 16-byte records.
#define TQ_IMPROC_EXTREME_KERNEL(name, D, R)                                                                    \
  template <typename P, typename T>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,     \
                               const uint64_t& yStart, const uint64_t& yEnd, T& value,                          \
                               tqcore::CBuffer& coordinates) {                                                  \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::ExtremeTo<P, T, reduction::EExtreme::D, reduction::ERegion::R>(                           \
        ___ct, image, {xStart, xEnd, yStart, yEnd}, value, coordinates);                                        \
  }
TQ_IMPROC_EXTREME_KERNEL(computeMaxImg, kMAX, kRECTANGLE)
TQ_IMPROC_EXTREME_KERNEL(computeMaxImgShape, kMAX, kSHAPE)
TQ_IMPROC_EXTREME_KERNEL(computeMinImg, kMIN, kRECTANGLE)
TQ_IMPROC_EXTREME_KERNEL(computeMinImgShape, kMIN, kSHAPE)
#undef TQ_IMPROC_EXTREME_KERNEL

#define TQ_IMPROC_EXTREME_ENTRY(name, rectangle, shape)                                                          \
  template <typename P, typename T>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,     \
                               const uint64_t& yStart, const uint64_t& yEnd, T& value,                          \
                               tqcore::CBuffer& coordinates) {                                                  \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::ByRegion(                                                                                 \
        image, [&] { return rectangle<P, T>(image, xStart, xEnd, yStart, yEnd, value, coordinates); },          \
        [&] { return shape<P, T>(image, xStart, xEnd, yStart, yEnd, value, coordinates); });                    \
  }
TQ_IMPROC_EXTREME_ENTRY(imageMax, computeMaxImg, computeMaxImgShape)
TQ_IMPROC_EXTREME_ENTRY(imageMin, computeMinImg, computeMinImgShape)
#undef TQ_IMPROC_EXTREME_ENTRY

}  // namespace tqimproc
