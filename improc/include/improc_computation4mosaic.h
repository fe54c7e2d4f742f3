#pragma once
// The mean that the mosaic equalisation asks for: REAL32 pixels of an inclusive rectangle,
// optionally without the non-finite ones and without zeros, as three floats (mean, 0, mean).
// It never looks at the image's region-of-interest properties and does not divide when no
// pixel was counted (0, 0, 0 then).
#include "improc_statistics_mean.h"

namespace tqimproc {

namespace reduction {

// Zeros (either sign) among n REAL32 pixels.
template <typename P>
[[gnu::always_inline]] inline uint64_t ZeroCountBody(const P* px, uint64_t n) {
  uint64_t zeros = 0;
#pragma omp simd reduction(+ : zeros)
  for (uint64_t i = 0; i < n; ++i) zeros += 0.0f == px[i].f4Px ? 1 : 0;
  return zeros;
}
TQ_IMPROC_ISA_DISPATCH(uint64_t, ZeroCount, (const P* px, uint64_t n), (px, n))

// Sum and count of the REAL32 values taken; a run that holds a non-finite value is redone in
// walk order ("ERROR nan or Inf." at debug level, then skipped or NaN / +Inf and stop).
class CMosaicMean {
 public:
  CMosaicMean(const tqcore::CCoreTrace& trace, bool skipNonFinite, bool skipZero)
      : m_trace(trace), m_skipNonFinite(skipNonFinite), m_skipZero(skipZero) {}

  EStep run(const tqacc::SPixelF32* row, uint64_t, uint64_t x0, uint64_t x1) {
    const tqacc::SPixelF32* px = row + x0;
    const uint64_t n = x1 - x0 + 1;
    const double s = MagnitudeSum(px, n);
    if (!std::isfinite(s)) return runOneByOne(px, n);
    m_sum += s;  // zeros add nothing; they only change the count
    m_count += static_cast<double>(n - (m_skipZero ? ZeroCount(px, n) : 0));
    return EStep::kGO;
  }

  // Each sum over the count, or the sum itself when nothing was counted.
  void result(double out[3]) const {
    // A non-finite pixel that ended the walk set all three sums; else the imaginary one is 0.
    const double sum[3] = {m_sum, m_stopped ? m_sum : 0.0, m_sum};
    for (int k = 0; k < 3; ++k) out[k] = 0.0 != m_count ? sum[k] / m_count : sum[k];
  }

 private:
  EStep runOneByOne(const tqacc::SPixelF32* px, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      const float v = px[i].f4Px;
      if (!std::isfinite(v)) [[unlikely]] {
        m_trace.logD(nullptr, "ERROR nan or Inf.\n");
        if (m_skipNonFinite) continue;
        m_sum = std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        m_stopped = true;
        return EStep::kSTOP;
      }
      if (0.0f == v && m_skipZero) continue;
      m_sum += static_cast<double>(v);
      m_count += 1.0;
    }
    return EStep::kGO;
  }

  const tqcore::CCoreTrace& m_trace;
  bool m_skipNonFinite;
  bool m_skipZero;
  double m_sum = 0.0;
  double m_count = 0.0;
  bool m_stopped = false;
};

}  // namespace reduction

inline tqcore::CExpected<bool> imageMean4Mosaic(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd,
                                                uint64_t yStart, uint64_t yEnd, bool skipNonFinite, bool skipZero,
                                                tqcore::CBufferWriter& writer) {
  TQ_TRACE_MODULE("improc_computation4mosaic");
  TQ_TRACE_SCOPE("tqimproc::imageMean4Mosaic");
  using namespace reduction;
  if (image.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (xEnd >= image.widthInPixel()) return TQ_ERROR("Error, the xEnd value must be less of image width.");
  if (yEnd >= image.heightInPixel()) return TQ_ERROR("Error, the yEnd value must be less of image height.");
  if (xStart > xEnd) return TQ_ERROR("Error, the xEnd value must be higher than xStart.");
  if (yStart > yEnd) return TQ_ERROR("Error, the yEnd value must be higher than yStart.");
  if (writer.capacityInBytes() / 4 * 4 < 12) return TQ_ERROR(kOUTPUT_ROOM);
  CMosaicMean mean(___ct, skipNonFinite, skipZero);
  tqcore::CExpected<bool> walked =
      WalkRectangle<tqacc::SPixelF32>(___ct, image, {xStart, xEnd, yStart, yEnd}, mean);
  if (walked.isError()) return walked.error();
  double values[3];
  mean.result(values);
  return WriteTriple<float>(writer, values);
}

}  // namespace tqimproc
