#pragma once
// Means and population deviations of an image region (rectangle or the image's shape mask, see
// improc_reduction.h), three values each: real part, imaginary part, magnitude (for real and
// grey records the value, 0 and the value). Two policies of the engine do the work: three sums
// and a count, and the squared deviations about three given means. The named kernels convert
// the three doubles to the caller's result type R (unsigned int, float, double, uint64) and
// write them behind the writer's content.
#include <cstring>

#include "core_buffer_reader.h"
#include "improc_statistics.h"

namespace tqimproc {

namespace reduction {

// ---- block loops over a run of pixels

// Squared deviations of the parts and the modulus of complex pixels about m[0..2].
template <typename P>
[[gnu::always_inline]] inline SSums<3> PartDeviationsBody(const P* px, uint64_t n, const double* m) {
  const double m0 = m[0], m1 = m[1], m2 = m[2];
  return LaneSums3<8>(px, n, [m0, m1, m2](const P& p, double& q0, double& q1, double& q2) {
    const double re = PartOf(p, 0), im = PartOf(p, 1);
    const double d0 = re - m0, d1 = im - m1, d2 = std::sqrt(re * re + im * im) - m2;
    q0 = d0 * d0;
    q1 = d1 * d1;
    q2 = d2 * d2;
  });
}
// Squared deviations of the values of real and grey pixels about m.
template <typename P>
[[gnu::always_inline]] inline double ValueDeviationsBody(const P* px, uint64_t n, double m) {
  return LaneSum<32>(px, n, [m](const P& p) {
    const double d = PartOf(p, 0) - m;
    return d * d;
  });
}
TQ_IMPROC_ISA_DISPATCH(SSums<3>, PartDeviations, (const P* px, uint64_t n, const double* m), (px, n, m))
TQ_IMPROC_ISA_DISPATCH(double, ValueDeviations, (const P* px, uint64_t n, double m), (px, n, m))

template <int K>
inline bool AllFinite(const SSums<K>& s) {
  bool ok = true;
  for (int k = 0; k < K; ++k) ok &= std::isfinite(s.v[k]);
  return ok;
}

// ---- the two accumulators

enum class EMoment { kMEAN, kDEVIATION };

// The mean's three sums and its count (kMEAN), or the three sums of squared deviations about
// the means given and their count (kDEVIATION). Any order of addition inside a run (in double;
// grey means exactly in 64 bits); a run that holds a non-finite pixel is redone pixel by pixel
// in walk order: "ERROR nan or Inf." at debug level, then the pixel is left out
// (skipNonFinite) or all three sums become NaN (a NaN component) or +Inf and the walk ends.
template <typename P, EMoment M>
class CMoments {
 public:
  CMoments(const tqcore::CCoreTrace& trace, bool skipNonFinite, const double* means = nullptr)
      : m_trace(trace), m_skip(skipNonFinite) {
    if (means) std::memcpy(m_means, means, sizeof(m_means));
  }

  EStep run(const P* row, uint64_t, uint64_t x0, uint64_t x1) {
    const P* px = row + x0;
    const uint64_t n = x1 - x0 + 1;
    if constexpr (EMoment::kMEAN == M && kGrey<P>) {
      constexpr uint64_t kCHUNK = 65536;
      for (uint64_t i = 0; i < n; i += kCHUNK) m_exact += GreySum(px + i, std::min(n - i, kCHUNK));
      m_count += static_cast<double>(n);
      return EStep::kGO;
    } else if constexpr (kComplex<P>) {
      const SSums<3> s = EMoment::kMEAN == M ? PartSums(px, n) : PartDeviations(px, n, m_means);
      if (!AllFinite(s)) return runOneByOne(px, n);
      for (int k = 0; k < 3; ++k) m_sum[k] += s.v[k];
    } else {
      const double s = EMoment::kMEAN == M ? MagnitudeSum(px, n) : ValueDeviations(px, n, m_means[2]);
      if (!std::isfinite(s)) return runOneByOne(px, n);
      m_sum[2] += s;
    }
    m_count += static_cast<double>(n);
    return EStep::kGO;
  }

  // The three sums over the count (0 / 0 = NaN when nothing was counted); for kDEVIATION their
  // square roots.
  void result(double out[3]) const {
    double sum[3] = {m_sum[0], m_sum[1], m_sum[2]};
    if constexpr (EMoment::kMEAN == M && kGrey<P>) sum[2] = static_cast<double>(m_exact);
    if (!kComplex<P> && !m_stopped) {
      sum[0] = sum[2];
      sum[1] = 0.0;
    }
    for (int k = 0; k < 3; ++k) {
      out[k] = sum[k] / m_count;
      if constexpr (EMoment::kDEVIATION == M) out[k] = std::sqrt(out[k]);
    }
  }

 private:
  EStep runOneByOne(const P* px, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      const P& p = px[i];
      if (NotFinite(p)) [[unlikely]] {
        m_trace.logD(nullptr, "ERROR nan or Inf.");
        if (m_skip) continue;
        const double v = std::isnan(pixelMagnitude(p)) ? std::numeric_limits<double>::quiet_NaN()
                                                        : std::numeric_limits<double>::infinity();
        m_sum[0] = m_sum[1] = m_sum[2] = v;
        m_stopped = true;
        return EStep::kSTOP;
      }
      const double magnitude = pixelMagnitude(p);
      if constexpr (EMoment::kMEAN == M) {
        m_sum[2] += magnitude;
        if constexpr (kComplex<P>) {
          m_sum[0] += PartOf(p, 0);
          m_sum[1] += PartOf(p, 1);
        }
      } else {
        const double d = magnitude - m_means[2];
        m_sum[2] += d * d;
        if constexpr (kComplex<P>) {
          const double d0 = PartOf(p, 0) - m_means[0], d1 = PartOf(p, 1) - m_means[1];
          m_sum[0] += d0 * d0;
          m_sum[1] += d1 * d1;
        }
      }
      m_count += 1.0;
    }
    return EStep::kGO;
  }

  const tqcore::CCoreTrace& m_trace;
  bool m_skip;
  double m_means[3] = {0.0, 0.0, 0.0};
  double m_sum[3] = {0.0, 0.0, 0.0};
  double m_count = 0.0;
  uint64_t m_exact = 0;
  bool m_stopped = false;
};

// The walk of one accumulator over the rectangle or the shape; out gets the three results.
// Compiled once per record and region (TQ_IMPROC_MOMENT_INSTANCES), whatever the result type.
template <typename P, EMoment M, ERegion R>
tqcore::CExpected<bool> Moments(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image, const SWindow& w,
                                bool skipNonFinite, const double* means, double* out) {
  CMoments<P, M> moments(___ct, skipNonFinite, means);
  tqcore::CExpected<bool> walked =
      ERegion::kSHAPE == R ? WalkShape<P>(___ct, image, w, moments) : WalkRectangle<P>(___ct, image, w, moments);
  if (walked.isError()) return walked.error();
  moments.result(out);
  return true;
}

// ---- the result types

// A double as the mean and deviation results store it: float nearest (±inf beyond the range);
// unsigned int the low 32 bits of the truncation to int64 (NaN, ±inf and |x| >= 2^63 give 0);
// uint64 the truncation, through int64 below 2^63 (negatives wrap), exact from 2^63 to below
// 2^64, and 2^63 for NaN, the infinities, 2^64 and beyond, -2^63 and below.
template <typename R>
inline R ToResult(double x) {
  if constexpr (std::is_same_v<R, float>) {
    return ToFloat(x);
  } else if constexpr (std::is_same_v<R, unsigned int>) {
    return tqacc::Low32(tqacc::T64(x));
  } else if constexpr (std::is_same_v<R, uint64_t>) {
    if (x >= 0x1p63 && x < 0x1p64) return static_cast<uint64_t>(x);
    return static_cast<uint64_t>(tqacc::T64(x));
  } else {
    static_assert(std::is_same_v<R, double>);
    return x;
  }
}

// Writes the three values converted to R behind the writer's content. All three must fit whole
// before any is written; otherwise the writer's own refusal ("Request outside boundaries") is
// the result and the buffer is left as it is.
template <typename R>
inline tqcore::CExpected<bool> WriteTriple(tqcore::CBufferWriter& writer, const double* values) {
  R out[3];
  for (int k = 0; k < 3; ++k) out[k] = ToResult<R>(values[k]);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out);
  const uint64_t capacity = writer.capacityInBytes();
  if (writer.countInBytes() > capacity || capacity - writer.countInBytes() < sizeof(out)) {
    tqcore::CExpected<uint64_t> refused = writer.writeBytesAt(capacity, bytes, sizeof(R));
    if (refused.isError()) return refused.error();
  }
  for (int k = 0; k < 3; ++k) {
    tqcore::CExpected<uint64_t> written = writer.writeBytesAt(writer.countInBytes(), bytes + k * sizeof(R), sizeof(R));
    if (written.isError()) return written.error();
  }
  return true;
}

inline constexpr const char* kOUTPUT_ROOM = "Error. The output buffer must contain at least three values.";
inline constexpr const char* kINPUT_MEANS = "Error. The input buffer must contain three values.";

// The mean of the region as three values of R.
template <typename P, typename R, ERegion G>
inline tqcore::CExpected<bool> MeanTo(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                      const SWindow& w, bool skipNonFinite, tqcore::CBufferWriter& writer) {
  tqcore::CExpected<bool> checked = CheckWindow(___ct, image, w);
  if (checked.isError()) return checked.error();
  if (writer.capacityInBytes() / sizeof(R) < 3) return TQ_ERROR(kOUTPUT_ROOM);
  double means[3];
  tqcore::CExpected<bool> walked = Moments<P, EMoment::kMEAN, G>(___ct, image, w, skipNonFinite, nullptr, means);
  if (walked.isError()) return walked.error();
  return WriteTriple<R>(writer, means);
}

// The population deviations about the first three values of R that the reader holds.
template <typename P, typename R, ERegion G>
inline tqcore::CExpected<bool> DeviationTo(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                           const SWindow& w, bool skipNonFinite, tqcore::CBufferReader& means,
                                           tqcore::CBufferWriter& writer) {
  tqcore::CExpected<bool> checked = CheckWindow(___ct, image, w);
  if (checked.isError()) return checked.error();
  if (means.isNIL() || means.countInBytes() < 3 * sizeof(R)) return TQ_ERROR(kINPUT_MEANS);
  if (writer.capacityInBytes() < 3 * sizeof(R)) return TQ_ERROR(kOUTPUT_ROOM);
  double given[3];
  for (int k = 0; k < 3; ++k) {
    R value;
    tqcore::CExpected<uint64_t> read =
        means.readBytesAt(k * sizeof(R), reinterpret_cast<unsigned char*>(&value), sizeof(R));
    if (read.isError()) return read.error();
    given[k] = static_cast<double>(value);
  }
  double deviations[3];
  tqcore::CExpected<bool> walked =
      Moments<P, EMoment::kDEVIATION, G>(___ct, image, w, skipNonFinite, given, deviations);
  if (walked.isError()) return walked.error();
  return WriteTriple<R>(writer, deviations);
}

#define TQ_IMPROC_MOMENT_INSTANCES(kw, P)                                                                       \
  TQ_IMPROC_MOMENT_WALK(kw, P, kMEAN, kRECTANGLE) TQ_IMPROC_MOMENT_WALK(kw, P, kMEAN, kSHAPE)                   \
  TQ_IMPROC_MOMENT_WALK(kw, P, kDEVIATION, kRECTANGLE) TQ_IMPROC_MOMENT_WALK(kw, P, kDEVIATION, kSHAPE)
#define TQ_IMPROC_MOMENT_WALK(kw, P, M, G)                                                                      \
  kw template tqcore::CExpected<bool>                                                                           \
  tqimproc::reduction::Moments<P, tqimproc::reduction::EMoment::M, tqimproc::reduction::ERegion::G>(          \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&, bool,             \
      const double*, double*);

}  // namespace reduction

// ---- the named kernels: (image, xStart, xEnd, yStart, yEnd, skipNonFinite, ...), bounds included

#define TQ_IMPROC_MEAN_KERNEL(name, G)                                                                          \
  template <typename P, typename R>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNonFinite, tqcore::CBufferWriter& writer) {              \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::MeanTo<P, R, reduction::ERegion::G>(___ct, image, {xStart, xEnd, yStart, yEnd},           \
                                                          skipNonFinite, writer);                               \
  }
TQ_IMPROC_MEAN_KERNEL(meanImage, kRECTANGLE)
TQ_IMPROC_MEAN_KERNEL(meanImageShape, kSHAPE)
#undef TQ_IMPROC_MEAN_KERNEL

#define TQ_IMPROC_DEVIATION_KERNEL(name, G)                                                                     \
  template <typename P, typename R>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNonFinite, tqcore::CBufferReader& means,                 \
                               tqcore::CBufferWriter& writer) {                                                 \
    TQ_IMPROC_REDUCTION_SCOPE("tqimproc::" #name);                                                              \
    return reduction::DeviationTo<P, R, reduction::ERegion::G>(___ct, image, {xStart, xEnd, yStart, yEnd},      \
                                                               skipNonFinite, means, writer);                   \
  }
TQ_IMPROC_DEVIATION_KERNEL(stdImage, kRECTANGLE)
TQ_IMPROC_DEVIATION_KERNEL(stdImageShape, kSHAPE)
#undef TQ_IMPROC_DEVIATION_KERNEL

template <typename P, typename R>
tqcore::CExpected<bool> imageMean(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                  uint64_t yEnd, bool skipNonFinite, tqcore::CBufferWriter& writer) {
  TQ_IMPROC_REDUCTION_SCOPE("tqimproc::imageMean");
  return reduction::ByRegion(
      image, [&] { return meanImage<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer); },
      [&] { return meanImageShape<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, writer); });
}
template <typename P, typename R>
tqcore::CExpected<bool> imageStd(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                 uint64_t yEnd, bool skipNonFinite, tqcore::CBufferReader& means,
                                 tqcore::CBufferWriter& writer) {
  TQ_IMPROC_REDUCTION_SCOPE("tqimproc::imageStd");
  return reduction::ByRegion(
      image, [&] { return stdImage<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, means, writer); },
      [&] { return stdImageShape<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite, means, writer); });
}

}  // namespace tqimproc
