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
// Four rows at once, each column adding its rows in order (r0 first): the same additions as four
// calls of AddColumns, written to the next arrays (the sums unchanged), with the check of the four rows
// in the same pass: true when a pixel had a NaN or infinite part (the next arrays are then of no
// use).
template <typename P>
[[gnu::always_inline]] inline bool AddColumns4CheckedBody(const P* const* rows, uint64_t x0, uint64_t n,
                                                          const double* module, const double* real,
                                                          const double* imag, double* nextModule, double* nextReal,
                                                          double* nextImag) {
  const P* __restrict r0 = rows[0] + x0;
  const P* __restrict r1 = rows[1] + x0;
  const P* __restrict r2 = rows[2] + x0;
  const P* __restrict r3 = rows[3] + x0;
  int bad = 0;
#pragma omp simd reduction(| : bad)
  for (uint64_t i = 0; i < n; ++i) {
    bad |= (NotFiniteFast(r0[i]) | NotFiniteFast(r1[i]) | NotFiniteFast(r2[i]) | NotFiniteFast(r3[i])) ? 1 : 0;
    nextModule[i] = (((module[i] + KeyToMagnitude<P>(MagnitudeKey(r0[i]))) + KeyToMagnitude<P>(MagnitudeKey(r1[i]))) +
                     KeyToMagnitude<P>(MagnitudeKey(r2[i]))) +
                    KeyToMagnitude<P>(MagnitudeKey(r3[i]));
    if constexpr (kComplex<P>) {
      nextReal[i] = (((real[i] + PartOf(r0[i], 0)) + PartOf(r1[i], 0)) + PartOf(r2[i], 0)) + PartOf(r3[i], 0);
      nextImag[i] = (((imag[i] + PartOf(r0[i], 1)) + PartOf(r1[i], 1)) + PartOf(r2[i], 1)) + PartOf(r3[i], 1);
    }
  }
  return 0 != bad;
}
// Grey columns in 32-bit integers: the k rows' values added to each column's total.
template <typename P>
[[gnu::always_inline]] inline void AddGreyColumnsBody(const P* const* rows, int k, uint64_t x0, uint64_t n,
                                                      uint32_t* total) {
  using C = tqacc::detail::Components<P>;
  if (4 == k) {
    const P* __restrict r0 = rows[0] + x0;
    const P* __restrict r1 = rows[1] + x0;
    const P* __restrict r2 = rows[2] + x0;
    const P* __restrict r3 = rows[3] + x0;
#pragma omp simd
    for (uint64_t i = 0; i < n; ++i)
      total[i] += static_cast<uint32_t>(C::Get(r0[i], 0)) + static_cast<uint32_t>(C::Get(r1[i], 0)) +
                  static_cast<uint32_t>(C::Get(r2[i], 0)) + static_cast<uint32_t>(C::Get(r3[i], 0));
    return;
  }
  for (int r = 0; r < k; ++r) {
    const P* __restrict px = rows[r] + x0;
#pragma omp simd
    for (uint64_t i = 0; i < n; ++i) total[i] += static_cast<uint32_t>(C::Get(px[i], 0));
  }
}
TQ_IMPROC_ISA_DISPATCH(void, AddColumns, (const P* px, uint64_t n, double* module, double* real, double* imag),
                       (px, n, module, real, imag))
TQ_IMPROC_ISA_DISPATCH(bool, AddColumns4Checked,
                       (const P* const* rows, uint64_t x0, uint64_t n, const double* module, const double* real,
                        const double* imag, double* nextModule, double* nextReal, double* nextImag),
                       (rows, x0, n, module, real, imag, nextModule, nextReal, nextImag))
TQ_IMPROC_ISA_DISPATCH(void, AddGreyColumns, (const P* const* rows, int k, uint64_t x0, uint64_t n, uint32_t* total),
                       (rows, k, x0, n, total))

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

// A row's module sum: grey values exactly in integers (below 2^53 for any row an image can
// hold, so the double is exact), the others in double lanes.
template <typename P>
inline double RowModuleSum(const P* px, uint64_t n) {
  if constexpr (kGrey<P>) {
    uint64_t s = 0;
    for (uint64_t i = 0; i < n; i += 65536) s += GreySum(px + i, std::min(n - i, uint64_t{65536}));
    return static_cast<double>(s);
  } else {
    return MagnitudeSum(px, n);
  }
}

// Grey columns add exactly in 32-bit totals (values below 2^16, so 65536 rows cannot wrap
// them), moved into the double sums, exact below 2^53, before they could wrap: the same values
// as adding each row in double.
template <typename P>
tqcore::CExpected<bool> GreyColumnSums(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                       const SWindow& w, SLineSums& sums) {
  const uint64_t n = w.x1 - w.x0 + 1;
  sums.reset(w.x0, n);
  std::vector<uint32_t> total(n, 0);
  uint64_t rowsIn = 0;
  const auto flush = [&] {
    for (uint64_t i = 0; i < n; ++i) sums.module[i] += static_cast<double>(total[i]);
    std::fill(total.begin(), total.end(), 0u);
    rowsIn = 0;
  };
  tqcore::CExpected<bool> walked =
      WalkRowGroups<P>(___ct, image, w, [&](const P* const* rows, int k, uint64_t, uint64_t x0, uint64_t x1) {
        AddGreyColumns(rows, k, x0, x1 - x0 + 1, total.data() + (x0 - w.x0));
        if (x1 != w.x1) return;
        rowsIn += static_cast<uint64_t>(k);
        if (rowsIn > 65536 - kROW_GROUP) flush();
      });
  if (walked.isError()) return walked.error();
  flush();
  return true;
}

template <typename P>
tqcore::CExpected<bool> RectangleLineSums(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis, bool skipNonFinite, SLineSums& sums) {
  const uint64_t n = w.x1 - w.x0 + 1;
  if constexpr (kGrey<P>) {
    if (EAxis::kCOLUMN == axis) return GreyColumnSums<P>(___ct, image, w, sums);
  }
  if (EAxis::kCOLUMN == axis) {
    sums.reset(w.x0, n);
    // Columns ended by a non-finite pixel read no further pixel (adding finite terms to their NaN
    // or +inf in the block loops leaves them as they are).
    std::vector<uint8_t> ended(kFloating<P> ? n : 0, 0);
    const auto oneRow = [&](const P* row, uint64_t x0, uint64_t x1) {
      const P* px = row + x0;
      const uint64_t i0 = x0 - w.x0, m = x1 - x0 + 1;
      if (!kFloating<P> || !AnyNotFinite(px, m)) {
        AddColumns(px, m, sums.module.data() + i0, sums.real.data() + i0, sums.imag.data() + i0);
        return;
      }
      for (uint64_t i = i0; i < i0 + m; ++i)
        if (!ended[i]) ended[i] = AddPixel(___ct, row[w.x0 + i], skipNonFinite, sums, i) ? 1 : 0;
    };
    // Four rows over the window's whole width: checked and added in one pass into spare sums,
    // which become the sums when the rows were clean; anything else row by row.
    std::vector<double> nextModule(n), nextReal(n), nextImag(n);
    return WalkRowGroups<P>(
        ___ct, image, w,
        [&](const P* const* rows, int k, uint64_t, uint64_t x0, uint64_t x1) {
          static_assert(kROW_GROUP == 4);
          if (4 == k && !AddColumns4Checked(rows, x0, n, sums.module.data(), sums.real.data(), sums.imag.data(),
                                            nextModule.data(), nextReal.data(), nextImag.data())) {
            sums.module.swap(nextModule);
            if constexpr (kComplex<P>) {
              sums.real.swap(nextReal);
              sums.imag.swap(nextImag);
            }
            return;
          }
          for (int r = 0; r < k; ++r) oneRow(rows[r], x0, x1);
        },
        std::numeric_limits<uint64_t>::max());
  }
  tqacc::CImage2DPixelReader<P> reader(image);
  sums.reset(w.y0, w.y1 - w.y0 + 1);
  for (uint64_t y = w.y0; y <= w.y1; ++y) {
    tqcore::CExpected<const P*> row = RowAt(___ct, reader, y);
    if (row.isError()) return row.error();
    const P* px = row.get() + w.x0;
    const uint64_t i = y - w.y0;
    if constexpr (kComplex<P>) {
      // One pass for the three sums (the same lanes as three separate sums); a row whose module
      // sum is finite holds no non-finite pixel. Any other row is redone pixel by pixel.
      const SSums<3> s = PartSums(px, n);
      if (std::isfinite(s.v[2])) {
        sums.real[i] = s.v[0];
        sums.imag[i] = s.v[1];
        sums.module[i] = s.v[2];
        continue;
      }
    } else if (!kFloating<P> || !AnyNotFinite(px, n)) {
      sums.module[i] = RowModuleSum(px, n);
      continue;
    }
    for (uint64_t x = 0; x < n; ++x)
      if (AddPixel(___ct, px[x], skipNonFinite, sums, i)) break;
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
