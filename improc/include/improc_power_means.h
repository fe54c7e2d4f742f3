#pragma once
// Mean power per column or per row of an image region: for every line of the chosen axis, the
// mean of m × m over the line's pixels, m being the pixel's magnitude (improc_reduction.h).
// Over a rectangle the value of line k is element k of the output; over the image's shape mask
// one value is appended per covered line, in ascending order. One accumulator policy (a sum of
// m × m and a count per line of the axis) serves both axes and both regions.
#include <cstring>

#include "improc_reduction.h"

namespace tqimproc {

namespace reduction {

enum class EAxis { kCOLUMNS, kROWS };

// ---- result types: how a double mean is stored

// Low 32 bits of the truncation to a signed 64-bit integer; NaN, infinities and means at or
// beyond 2^63 (where the truncation has no value) give 0.
inline uint32_t MeanToU32(double m) {
  if (!(m >= -0x1p63 && m < 0x1p63)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(m)));
}
// The integer part below 2^64; NaN, infinities and means at or beyond 2^64 give 2^63.
inline uint64_t MeanToU64(double m) {
  if (!(m >= 0.0 && m < 0x1p64)) return uint64_t{1} << 63;
  if (m < 0x1p63) return static_cast<uint64_t>(m);
  return static_cast<uint64_t>(m - 0x1p63) + (uint64_t{1} << 63);
}
// Every NaN is stored as the one quiet NaN of positive sign.
inline double MeanToF64(double m) { return std::isnan(m) ? std::numeric_limits<double>::quiet_NaN() : m; }
inline float MeanToF32(double m) { return ToFloat(MeanToF64(m)); }

template <typename R>
inline R MeanTo(double m) {
  if constexpr (std::is_same_v<R, uint32_t>) return MeanToU32(m);
  else if constexpr (std::is_same_v<R, uint64_t>) return MeanToU64(m);
  else if constexpr (std::is_same_v<R, float>) return MeanToF32(m);
  else return MeanToF64(m);
}

// A result type as the walks see it: its width and its store, so that the walks are compiled
// once per pixel record and axis, not once per result type too.
struct SResultType {
  uint64_t width;
  void (*store)(double mean, unsigned char* out);
};
template <typename R>
inline SResultType ResultTypeOf() {
  return {sizeof(R), [](double mean, unsigned char* out) {
            const R v = MeanTo<R>(mean);
            std::memcpy(out, &v, sizeof(R));
          }};
}

// ---- the checks of the power means, with their own texts

inline tqcore::CExpected<bool> CheckPowerWindow(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                                const SWindow& w) {
  if (image.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (w.x1 >= image.widthInPixel()) return TQ_ERROR("Error, the xEnd value must be less of image width.");
  if (w.y1 >= image.heightInPixel()) return TQ_ERROR("Error, the yEnd value must be less of image height.");
  if (w.x0 > w.x1) return TQ_ERROR("Error, the xEnd value must be higher than xStart.");
  if (w.y0 > w.y1) return TQ_ERROR("Error, the yEnd value must be higher than yStart.");
  return true;
}

// The capacity texts: the column rectangle keeps its own wording.
template <EAxis A, ERegion Rg>
inline const char* RoomText() {
  if constexpr (EAxis::kCOLUMNS == A && ERegion::kRECTANGLE == Rg)
    return "Error. The input arrayis not big enough to contain the result.";
  else return "Error. The input array is not big enough to contain the result.";
}

// ---- block loops: m × m of a run, summed or added to each pixel's own column

// Grey squares are summed exactly in 64-bit integers (chunks of 65536, whose sums stay below
// 2^48 and so convert to double exactly); the others in double lanes (free order within a run).
template <typename P>
[[gnu::always_inline]] inline double SquareSumBody(const P* px, uint64_t n) {
  if constexpr (kGrey<P>) {
    double s = 0.0;
    for (uint64_t i = 0; i < n; i += 65536) s += static_cast<double>(GreyPowerSumBody(px + i, std::min(n - i, uint64_t{65536})));
    return s;
  } else {
    return LaneSum(px, n, [](const P& p) {
      const double m = pixelMagnitude(p);
      return m * m;
    });
  }
}
template <typename P>
[[gnu::always_inline]] inline void AddColumnSquaresBody(const P* px, uint64_t n, double* sum) {
#pragma omp simd
  for (uint64_t i = 0; i < n; ++i) {
    const double m = pixelMagnitude(px[i]);
    sum[i] += m * m;
  }
}
// Four rows at once, each column adding its rows in order (r0 first): the same additions as four
// calls of AddColumnSquares, with one load and store of the column's sum.
template <typename P>
[[gnu::always_inline]] inline void AddColumnSquares4Body(const P* const* rows, uint64_t x0, uint64_t n, double* sum) {
  const P* __restrict r0 = rows[0] + x0;
  const P* __restrict r1 = rows[1] + x0;
  const P* __restrict r2 = rows[2] + x0;
  const P* __restrict r3 = rows[3] + x0;
#pragma omp simd
  for (uint64_t i = 0; i < n; ++i) {
    double s = sum[i], m = pixelMagnitude(r0[i]);
    s += m * m;
    m = pixelMagnitude(r1[i]);
    s += m * m;
    m = pixelMagnitude(r2[i]);
    s += m * m;
    m = pixelMagnitude(r3[i]);
    s += m * m;
    sum[i] = s;
  }
}
// The same sums written to next (sum unchanged), with the check of the four rows in the same
// pass: true when a pixel had a NaN or infinite part (next is then of no use).
template <typename P>
[[gnu::always_inline]] inline bool AddColumnSquares4CheckedBody(const P* const* rows, uint64_t x0, uint64_t n,
                                                                const double* sum, double* next) {
  const P* __restrict r0 = rows[0] + x0;
  const P* __restrict r1 = rows[1] + x0;
  const P* __restrict r2 = rows[2] + x0;
  const P* __restrict r3 = rows[3] + x0;
  int bad = 0;
#pragma omp simd reduction(| : bad)
  for (uint64_t i = 0; i < n; ++i) {
    bad |= (NotFiniteFast(r0[i]) | NotFiniteFast(r1[i]) | NotFiniteFast(r2[i]) | NotFiniteFast(r3[i])) ? 1 : 0;
    double s = sum[i], m = pixelMagnitude(r0[i]);
    s += m * m;
    m = pixelMagnitude(r1[i]);
    s += m * m;
    m = pixelMagnitude(r2[i]);
    s += m * m;
    m = pixelMagnitude(r3[i]);
    s += m * m;
    next[i] = s;
  }
  return 0 != bad;
}
TQ_IMPROC_ISA_DISPATCH(void, AddColumnSquares4, (const P* const* rows, uint64_t x0, uint64_t n, double* sum),
                       (rows, x0, n, sum))
TQ_IMPROC_ISA_DISPATCH(bool, AddColumnSquares4Checked,
                       (const P* const* rows, uint64_t x0, uint64_t n, const double* sum, double* next),
                       (rows, x0, n, sum, next))
TQ_IMPROC_ISA_DISPATCH(double, SquareSum, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(void, AddColumnSquares, (const P* px, uint64_t n, double* sum), (px, n, sum))

// ---- the policy

// Sum of m × m and a count per line of the axis, lines indexed from the window's first column
// (columns) or row (rows). A non-finite pixel logs "ERROR nan or Inf." at debug level and is
// left out when skipped; otherwise it sets its line to NaN (a NaN part) or +inf:
// - a rectangle column is then settled: its later rows are neither read nor logged;
// - a shape column goes on adding (the sum stays non-finite), so its last non-finite pixel decides;
// - a row stops the span (the rest of the span is neither read nor logged); a later span of the
//   same row goes on, so its last non-finite pixel decides.
// A run without a non-finite pixel is added by the block loops: a settled column's NaN or +inf
// stays what it is when finite squares (never negative) are added to it. The rectangle needs no
// counts (its divisor is the window's length).
template <typename P, EAxis A, ERegion Rg>
class CLinePower {
 public:
  CLinePower(const tqcore::CCoreTrace& trace, const SWindow& w, bool skipNonFinite)
      : m_trace(trace),
        m_w(w),
        m_skip(skipNonFinite),
        m_sum(Lines(), 0.0),
        m_count(ERegion::kSHAPE == Rg ? Lines() : 0, 0),
        m_settled(kSETTLES ? Lines() : 0, 0) {}

  uint64_t Lines() const { return EAxis::kCOLUMNS == A ? m_w.x1 - m_w.x0 + 1 : m_w.y1 - m_w.y0 + 1; }
  const std::vector<double>& sums() const { return m_sum; }
  const std::vector<uint64_t>& counts() const { return m_count; }

  // A group of k rows from row y (WalkRowGroups over the whole window's width): four clean rows
  // are added together, anything else row by row. Float records check and add in one pass into
  // the spare sums, which become the sums when the rows were clean.
  void runGroup(const P* const* rows, int k, uint64_t y, uint64_t x0, uint64_t x1) {
    static_assert(kROW_GROUP == 4);
    const uint64_t n = x1 - x0 + 1;
    if (4 == k) {
      if constexpr (kFloating<P>) {
        m_next.resize(m_sum.size());
        if (x0 == m_w.x0 && x1 == m_w.x1 && !AddColumnSquares4Checked(rows, x0, n, m_sum.data(), m_next.data())) {
          m_sum.swap(m_next);
          return;
        }
      } else {
        AddColumnSquares4(rows, x0, n, m_sum.data() + (x0 - m_w.x0));
        return;
      }
    }
    for (int r = 0; r < k; ++r) run(rows[r], y + static_cast<uint64_t>(r), x0, x1);
  }

  EStep run(const P* row, uint64_t y, uint64_t x0, uint64_t x1) {
    const uint64_t n = x1 - x0 + 1;
    const P* px = row + x0;
    if constexpr (EAxis::kCOLUMNS == A) {
      if (!kFloating<P> || !AnyNotFinite(px, n)) {
        AddColumnSquares(px, n, m_sum.data() + (x0 - m_w.x0));
        if constexpr (ERegion::kSHAPE == Rg) {
          uint64_t* count = m_count.data() + (x0 - m_w.x0);
          for (uint64_t i = 0; i < n; ++i) count[i] += 1;
        }
        return EStep::kGO;
      }
    } else {
      // A finite sum of squares means that every pixel was finite.
      const double s = SquareSum(px, n);
      if (std::isfinite(s)) {
        m_sum[y - m_w.y0] += s;
        if constexpr (ERegion::kSHAPE == Rg) m_count[y - m_w.y0] += n;
        return EStep::kGO;
      }
    }
    for (uint64_t x = x0; x <= x1; ++x) {
      const uint64_t line = EAxis::kCOLUMNS == A ? x - m_w.x0 : y - m_w.y0;
      if constexpr (kSETTLES) {
        if (m_settled[line]) continue;
      }
      const P& p = row[x];
      if (NotFinite(p)) {
        m_trace.logD(nullptr, "ERROR nan or Inf.");
        if (m_skip) continue;
        m_sum[line] = std::isnan(pixelMagnitude(p)) ? std::numeric_limits<double>::quiet_NaN()
                                                    : std::numeric_limits<double>::infinity();
        if constexpr (kSETTLES) m_settled[line] = 1;
        if constexpr (EAxis::kROWS == A) break;
        continue;
      }
      const double m = pixelMagnitude(p);
      m_sum[line] += m * m;
      if constexpr (ERegion::kSHAPE == Rg) m_count[line] += 1;
    }
    return EStep::kGO;
  }

 private:
  static constexpr bool kSETTLES = EAxis::kCOLUMNS == A && ERegion::kRECTANGLE == Rg;

  const tqcore::CCoreTrace& m_trace;
  SWindow m_w;
  bool m_skip;
  std::vector<double> m_sum, m_next;
  std::vector<uint64_t> m_count;
  std::vector<uint8_t> m_settled;
};

// ---- the shape's spans for the power means

// The merged spans of the image's "shape" inside the window (ShapeSpans), and the lines of
// the axis that the output covers: for columns, every column a span covers; for rows, every row
// of the row window that the shape touches, inside the column window or not (such a row has
// nothing to add and gets NaN). A "shape" that cannot be read fails with the read's own error.
struct SPowerSpans {
  std::vector<tqacc::SLine> spans;
  std::vector<uint8_t> covered;  // per line of the axis, from the window's first line
};

template <EAxis A>
inline tqcore::CExpected<SPowerSpans> PowerSpans(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                                 const SWindow& w) {
  tqcore::CError failure;
  bool failed = false;
  tqcore::PGet<tqacc::CShape>(image.properties(), "shape", tqacc::CShape(),
                              [&failure, &failed](const std::string&, const tqcore::CError& error) {
                                failure = error;
                                failed = true;
                              });
  if (failed) return failure;
  // The spans of the row window at every column, then cut to the column window.
  tqcore::CExpected<std::vector<tqacc::SLine>> wide =
      ShapeSpans(___ct, image, {0, std::numeric_limits<uint64_t>::max(), w.y0, w.y1});
  if (wide.isError()) return wide.error();
  SPowerSpans out;
  out.covered.assign(EAxis::kCOLUMNS == A ? w.x1 - w.x0 + 1 : w.y1 - w.y0 + 1, 0);
  for (tqacc::SLine s : wide.get()) {
    if constexpr (EAxis::kROWS == A) out.covered[s.szRow - w.y0] = 1;
    s.szFirstColumn = std::max(s.szFirstColumn, w.x0);
    s.szLastColumn = std::min(s.szLastColumn, w.x1);
    if (s.szFirstColumn > s.szLastColumn) continue;
    if constexpr (EAxis::kCOLUMNS == A)
      std::fill(out.covered.begin() + (s.szFirstColumn - w.x0), out.covered.begin() + (s.szLastColumn - w.x0 + 1), 1);
    out.spans.push_back(s);
  }
  return out;
}

// ---- the walk and the output

// Room for n values of width e behind the writer's count, or "Request outside boundaries":
// no value is ever cut or written in part.
inline tqcore::CExpected<bool> FitsWhole(const tqcore::CCoreTrace& ___ct, const tqcore::CBufferWriter& writer,
                                         uint64_t n, uint64_t e) {
  const uint64_t capacity = writer.capacityInBytes(), count = writer.countInBytes();
  if (count > capacity || n > (capacity - count) / e) return TQ_ERROR("Request outside boundaries");
  return true;
}

inline tqcore::CExpected<bool> WriteValue(tqcore::CBufferWriter& writer, uint64_t offset, const SResultType& type,
                                          double mean) {
  unsigned char bytes[8];
  type.store(mean, bytes);
  tqcore::CExpected<uint64_t> written = writer.writeBytesAt(offset, bytes, type.width);
  if (written.isError()) return written.error();
  return true;
}

// Rectangle: the window's lines must all fit (the buffer holds last + 1 values); a zero value is
// appended at the count first, then line k's mean lands at element k, the divisor being the
// window's length across the axis (skipped pixels included).
// Shape: the covered lines' means, divided by the pixels summed, appended in ascending order;
// no covered line writes nothing and succeeds.
template <typename P, EAxis A, ERegion Rg>
tqcore::CExpected<bool> PowerMeans(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image, const SWindow& w,
                                   bool skipNonFinite, tqcore::CBufferWriter& writer, const SResultType& type) {
  tqcore::CExpected<bool> checked = CheckPowerWindow(___ct, image, w);
  if (checked.isError()) return checked.error();
  const uint64_t room = writer.capacityInBytes() / type.width;
  CLinePower<P, A, Rg> power(___ct, w, skipNonFinite);
  if constexpr (ERegion::kRECTANGLE == Rg) {
    const uint64_t last = EAxis::kCOLUMNS == A ? w.x1 : w.y1;
    const uint64_t first = EAxis::kCOLUMNS == A ? w.x0 : w.y0;
    if (room < last + 1) return TQ_ERROR((RoomText<A, Rg>()));
    tqcore::CExpected<bool> fits = FitsWhole(___ct, writer, 1, type.width);
    if (fits.isError()) return fits.error();
    const auto walk = [&]() -> tqcore::CExpected<bool> {
      if constexpr (EAxis::kCOLUMNS == A) {
        return WalkRowGroups<P>(
            ___ct, image, w,
            [&power](const P* const* rows, int k, uint64_t y, uint64_t x0, uint64_t x1) {
              power.runGroup(rows, k, y, x0, x1);
            },
            std::numeric_limits<uint64_t>::max());
      } else {
        return WalkRectangle<P>(___ct, image, w, power);
      }
    };
    tqcore::CExpected<bool> walked = walk();
    if (walked.isError()) return walked.error();
    const double divisor = static_cast<double>(EAxis::kCOLUMNS == A ? w.y1 - w.y0 + 1 : w.x1 - w.x0 + 1);
    tqcore::CExpected<bool> lead = WriteValue(writer, writer.countInBytes(), type, 0.0);
    if (lead.isError()) return lead.error();
    for (uint64_t k = first; k <= last; ++k) {
      tqcore::CExpected<bool> put = WriteValue(writer, k * type.width, type, power.sums()[k - first] / divisor);
      if (put.isError()) return put.error();
    }
    return true;
  } else {
    tqcore::CExpected<SPowerSpans> spans = PowerSpans<A>(___ct, image, w);
    if (spans.isError()) return spans.error();
    const std::vector<uint8_t>& covered = spans.get().covered;
    const uint64_t n = static_cast<uint64_t>(std::count(covered.begin(), covered.end(), uint8_t{1}));
    if (0 == n) return true;
    if (n > room) return TQ_ERROR((RoomText<A, Rg>()));
    tqcore::CExpected<bool> fits = FitsWhole(___ct, writer, n, type.width);
    if (fits.isError()) return fits.error();
    tqcore::CExpected<bool> walked = WalkSpans<P>(___ct, image, spans.get().spans, power);
    if (walked.isError()) return walked.error();
    for (uint64_t k = 0; k < covered.size(); ++k) {
      if (!covered[k]) continue;
      const double mean = power.sums()[k] / static_cast<double>(power.counts()[k]);
      tqcore::CExpected<bool> put = WriteValue(writer, writer.countInBytes(), type, mean);
      if (put.isError()) return put.error();
    }
    return true;
  }
}

#define TQ_IMPROC_POWER_MEANS_INSTANCE(kw, P, A, Rg)                                                             \
  kw template tqcore::CExpected<bool>                                                                           \
  tqimproc::reduction::PowerMeans<P, tqimproc::reduction::EAxis::A, tqimproc::reduction::ERegion::Rg>(         \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&, bool,             \
      tqcore::CBufferWriter&, const tqimproc::reduction::SResultType&);
// The four walks of one pixel record.
#define TQ_IMPROC_POWER_MEANS_INSTANCES(kw, P)                                                                   \
  TQ_IMPROC_POWER_MEANS_INSTANCE(kw, P, kCOLUMNS, kRECTANGLE)                                                   \
  TQ_IMPROC_POWER_MEANS_INSTANCE(kw, P, kCOLUMNS, kSHAPE)                                                       \
  TQ_IMPROC_POWER_MEANS_INSTANCE(kw, P, kROWS, kRECTANGLE)                                                      \
  TQ_IMPROC_POWER_MEANS_INSTANCE(kw, P, kROWS, kSHAPE)

}  // namespace reduction

// ---- the named kernels: (image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer) -> true

#define TQ_IMPROC_POWER_KERNEL(name, A, Rg)                                                                       \
  template <typename P, typename R>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNonFinite, tqcore::CUnsafeBufferWriter& writer) {         \
    TQ_TRACE_MODULE("improc_tool");                                                                             \
    TQ_TRACE_SCOPE("tqimproc::" #name);                                                                         \
    return reduction::PowerMeans<P, reduction::EAxis::A, reduction::ERegion::Rg>(                               \
        ___ct, image, {xStart, xEnd, yStart, yEnd}, skipNonFinite, writer, reduction::ResultTypeOf<R>());       \
  }
TQ_IMPROC_POWER_KERNEL(colPowSum, kCOLUMNS, kRECTANGLE)
TQ_IMPROC_POWER_KERNEL(colPowSumShape, kCOLUMNS, kSHAPE)
TQ_IMPROC_POWER_KERNEL(rowPowSum, kROWS, kRECTANGLE)
TQ_IMPROC_POWER_KERNEL(rowPowSumShape, kROWS, kSHAPE)
#undef TQ_IMPROC_POWER_KERNEL

#define TQ_IMPROC_POWER_ENTRY(name, rectangle, shape)                                                             \
  template <typename P, typename R>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNonFinite, tqcore::CUnsafeBufferWriter& writer) {         \
    TQ_TRACE_MODULE("improc_tool");                                                                             \
    TQ_TRACE_SCOPE("tqimproc::" #name);                                                                         \
    return reduction::ByRegion(                                                                                 \
        image, [&] { return rectangle<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer); },       \
        [&] { return shape<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer); });                 \
  }
TQ_IMPROC_POWER_ENTRY(imageColPowSum, colPowSum, colPowSumShape)
TQ_IMPROC_POWER_ENTRY(imageRowPowSum, rowPowSum, rowPowSumShape)
#undef TQ_IMPROC_POWER_ENTRY

}  // namespace tqimproc
