#pragma once
// The pixel walks of the column and row sums (improc_line_sums.h), included only by the modules
// that compile them once per pixel record. A finite row is added with vectorised block loops
// (summation order within a row is free for the row sums; each column still adds its rows in
// increasing order); a row that holds a non-finite pixel is redone pixel by pixel in walk order.
#include "improc_line_sums.h"

namespace tqimproc {
namespace reduction {

template <typename P>
inline bool AnyPartNaN(const P& p) {
  if constexpr (kFloating<P>) {
    if (std::isnan(PartOf(p, 0))) return true;
    if constexpr (kComplex<P>) return std::isnan(PartOf(p, 1));
  }
  return false;
}

template <typename P>
[[gnu::always_inline]] inline bool AnyNotFiniteBody(const P* px, uint64_t n) {
  int bad = 0;
#pragma omp simd reduction(| : bad)
  for (uint64_t i = 0; i < n; ++i) bad |= NotFiniteFast(px[i]) ? 1 : 0;
  return 0 != bad;
}
// Each pixel's terms added to its own column's sums.
template <typename P>
[[gnu::always_inline]] inline void AddColumnsBody(const P* px, uint64_t n, double* module, double* real,
                                                  double* imag) {
#pragma omp simd
  for (uint64_t i = 0; i < n; ++i) {
    module[i] += KeyToMagnitude<P>(MagnitudeKey(px[i]));
    if constexpr (kComplex<P>) {
      real[i] += PartOf(px[i], 0);
      imag[i] += PartOf(px[i], 1);
    }
  }
}
template <typename P>
[[gnu::always_inline]] inline double PartSumBody(const P* px, uint64_t n, int part) {
  return 0 == part ? LaneSum(px, n, [](const P& p) { return PartOf(p, 0); })
                   : LaneSum(px, n, [](const P& p) { return PartOf(p, 1); });
}
TQ_IMPROC_ISA_DISPATCH(bool, AnyNotFinite, (const P* px, uint64_t n), (px, n))
TQ_IMPROC_ISA_DISPATCH(void, AddColumns, (const P* px, uint64_t n, double* module, double* real, double* imag),
                       (px, n, module, real, imag))
TQ_IMPROC_ISA_DISPATCH(double, PartSum, (const P* px, uint64_t n, int part), (px, n, part))

// One pixel in walk order. A non-finite pixel is logged; unless skipped it sets its line's three
// sums to NaN (a NaN part) or +inf and the result is true (the caller decides what stops).
template <typename P>
inline bool AddPixel(const tqcore::CCoreTrace& trace, const P& p, bool skipNonFinite, SLineSums& s, uint64_t i) {
  if (NotFinite(p)) [[unlikely]] {
    trace.logD(nullptr, "ERROR nan or Inf.");
    if (skipNonFinite) return false;
    const double v = AnyPartNaN(p) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    s.module[i] = s.real[i] = s.imag[i] = v;
    s.lastBad[i] = 1;
    return true;
  }
  s.module[i] += pixelMagnitude(p);
  if constexpr (kComplex<P>) {
    s.real[i] += PartOf(p, 0);
    s.imag[i] += PartOf(p, 1);
  }
  s.lastBad[i] = 0;
  return false;
}

template <typename P>
tqcore::CExpected<bool> RectangleLineSums(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis, bool skipNonFinite, SLineSums& sums) {
  tqacc::CImage2DPixelReader<P> reader(image);
  const uint64_t n = w.x1 - w.x0 + 1;
  const bool columns = EAxis::kCOLUMN == axis;
  if (columns) sums.reset(w.x0, n);
  else sums.reset(w.y0, w.y1 - w.y0 + 1);
  // Columns ended by a non-finite pixel read no further pixel (adding finite terms to their NaN
  // or +inf in the block loop leaves them as they are).
  std::vector<uint8_t> ended(columns && kFloating<P> ? n : 0, 0);
  for (uint64_t y = w.y0; y <= w.y1; ++y) {
    tqcore::CExpected<const P*> row = RowAt(___ct, reader, y);
    if (row.isError()) return row.error();
    const P* px = row.get() + w.x0;
    const bool finite = !kFloating<P> || !AnyNotFinite(px, n);
    if (columns) {
      if (finite) {
        AddColumns(px, n, sums.module.data(), sums.real.data(), sums.imag.data());
        continue;
      }
      for (uint64_t i = 0; i < n; ++i)
        if (!ended[i]) ended[i] = AddPixel(___ct, px[i], skipNonFinite, sums, i) ? 1 : 0;
    } else {
      const uint64_t i = y - w.y0;
      if (finite) {
        sums.module[i] = MagnitudeSum(px, n);
        if constexpr (kComplex<P>) {
          sums.real[i] = PartSum(px, n, 0);
          sums.imag[i] = PartSum(px, n, 1);
        }
        continue;
      }
      for (uint64_t x = 0; x < n; ++x)
        if (AddPixel(___ct, px[x], skipNonFinite, sums, i)) break;
    }
  }
  return true;
}

template <typename P>
tqcore::CExpected<bool> ShapeLineSums(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                      const SWindow& w, EAxis axis, bool skipNonFinite,
                                      const std::vector<tqacc::SLine>& spans, SLineSums& sums) {
  tqacc::CImage2DPixelReader<P> reader(image);
  const bool columns = EAxis::kCOLUMN == axis;
  if (columns) sums.reset(w.x0, w.x1 - w.x0 + 1);
  else sums.reset(w.y0, w.y1 - w.y0 + 1);
  for (const tqacc::SLine& s : spans) {
    tqcore::CExpected<const P*> row = RowAt(___ct, reader, s.szRow);
    if (row.isError()) return row.error();
    const P* px = row.get();
    for (uint64_t x = s.szFirstColumn; x <= s.szLastColumn; ++x) {
      const uint64_t i = columns ? x - sums.base : s.szRow - sums.base;
      // A non-finite pixel ends its span for the row sums; the column sums go on.
      if (AddPixel(___ct, px[x], skipNonFinite, sums, i) && !columns) break;
    }
  }
  return true;
}

}  // namespace reduction
}  // namespace tqimproc
