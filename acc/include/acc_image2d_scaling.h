#pragma once
// Down-scaling by integer factors into an output image the caller has already created with
// the input's pixel type (the image tiler's quick-looks and scaled tiles). The entry functions
// return nothing: a call either scales or leaves the output untouched; failures show as bug
// reports and console lines.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "core_abort.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

// Each output pixel (i, j) is the input pixel (i*R, j*R); the output must measure
// ceil(W / R) by ceil(H / R).
TQACC_API void Image2DScalingFast(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy);
// Grey and real pixels: the weighted block diagonal; RGB24, BGR24, RGBA, ABGR: the byte means of
// the whole block; RGB16, RGBF32 and complex pixels: the diagonal mean part by part.
TQACC_API void Image2DScalingLinear(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy);
// Block means per byte or value; RGBF32 and complex pixels: diagonal means (complex: the mean
// modulus); RGB16 unchanged. Gamma2 handles RGBA and ABGR and passes the rest to Gamma2Other.
TQACC_API void Image2DScalingGamma2(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy);
TQACC_API void Image2DScalingGamma2Other(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy);

namespace detail {
struct SScalingSizes {
  uint64_t szF, szW, szH, szWO, szHO;
};

// The checks every per-type helper opens with, in the helper's own trace scope: pixel types,
// equal factors (0 is never divided by), and the output size ceil(W / f) by ceil(H / f).
template <typename Pin, typename Pout>
tqcore::CExpected<SScalingSizes> ScalingSizes(const CImage2D& in, const CImage2D& out, size_t szRx, size_t szRy,
                                              const tqcore::CCoreTrace& ___ct) {
  if (in.info().type != PixelTypeFor<Pin>()) return TQ_ERROR("Input type mismatch");
  if (out.info().type != PixelTypeFor<Pout>()) return TQ_ERROR("Output type mismatch");
  if (szRx != szRy) return TQ_ERROR("Rx must be equal to Ry");
  if (0 == szRx) return TQ_ERROR("Invalid scaling factor");
  SScalingSizes s;
  s.szF = szRx;
  s.szW = in.info().szWidthInPixel;
  s.szH = in.info().szHeightInPixel;
  s.szWO = s.szW / s.szF + ((s.szW % s.szF) ? 1 : 0);
  s.szHO = s.szH / s.szF + ((s.szH % s.szF) ? 1 : 0);
  return s;
}

template <typename Pout>
tqcore::CExpected<bool> CheckScalingOutput(const SScalingSizes& s, CImage2DPixelWriter<Pout>& writer,
                                           const tqcore::CCoreTrace& ___ct) {
  if (UNDEF == writer.pixelType()) return TQ_ERROR("Cannot write to read-only image");
  if (s.szWO != writer.widthInPixel()) {
    TQ_BUG("szWO != out.widthInPixel()", "Invalid output width !");
    return TQ_ERROR("Invalid output width !");
  }
  if (s.szHO != writer.heightInPixel()) {
    TQ_BUG("szHO != out.heightInPixel()", "Invalid output height !");
    return TQ_ERROR("Invalid output height !");
  }
  return true;
}
// Row starts i = 0 .. n - 1 of a block row from input row y0; a row that cannot be had (from the
// input's height on) is left empty, and so are all the row starts after it.
template <typename P>
void FetchRowStarts(CImage2DPixelReader<P>& reader, uint64_t y0, uint64_t szN, uint64_t szH, const P** rows) {
  bool bEmpty = false;
  for (uint64_t i = 0; i < szN; ++i) {
    rows[i] = nullptr;
    if (bEmpty || y0 + i >= szH) {
      bEmpty = true;
      continue;
    }
    auto expRow = reader.scanlineAt(0, y0 + i);
    if (expRow.isError()) {
      (void)expRow.error();
      bEmpty = true;
      continue;
    }
    rows[i] = expRow.get();
  }
}
}  // namespace detail

// Per-type work of the fast method. It copies whole pixels, so the accumulator types have no
// effect; they keep the helpers of the methods alike.
template <typename Pin, typename AccIn, typename Pout, typename AccOut>
class CScalingFastHelper {
 public:
  tqcore::CExpected<bool> scale(const CImage2D& in, CImage2D& out, size_t szRx, size_t szRy);
};

template <typename Pin, typename AccIn, typename Pout, typename AccOut>
tqcore::CExpected<bool> CScalingFastHelper<Pin, AccIn, Pout, AccOut>::scale(const CImage2D& in, CImage2D& out,
                                                                             size_t szRx, size_t szRy) {
  TQ_TRACE_MODULE("acc_image2d_scaling");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CScalingFastHelper", "scale");
  auto expSizes = detail::ScalingSizes<Pin, Pout>(in, out, szRx, szRy, ___ct);
  if (expSizes.isError()) return expSizes.error();
  const uint64_t szR = expSizes.get().szF, szW = expSizes.get().szW, szH = expSizes.get().szH;
  CImage2DPixelWriter<Pout> writer(out);
  CImage2DPixelReader<Pin> reader(in);
  auto expFits = detail::CheckScalingOutput(expSizes.get(), writer, ___ct);
  if (expFits.isError()) return expFits.error();
  for (uint64_t y = 0, j = 0; y < szH; y += szR, ++j) {
    auto expIn = reader.scanlineAt(0, y);
    if (expIn.isError()) return expIn.error();
    auto expOut = writer.scanlineAt(0, j);
    if (expOut.isError()) return expOut.error();
    const Pin* pIn = expIn.get();
    Pout* pOut = expOut.get();
    for (uint64_t x = 0; x < szW; x += szR) *pOut++ = pIn[x];
  }
  return true;
}

// Grey and real linear scaling: an output pixel is the sum of the n = min(f, N) samples on its
// block's diagonal, each weighted by w = 1 / n in single precision (also for double pixels);
// integer types truncate every weighted sample and keep the low bits of the sum. Only the
// diagonal is read, so a block costs n samples, not n * n. Diagonal samples at column W or more
// are skipped, never read.
template <typename Pin, typename AccIn, typename Pout, typename AccOut, size_t N>
class CScalingLinearHelper {
 public:
  static tqcore::CExpected<bool> scale(const CImage2D& in, CImage2D& out, size_t szRx, size_t szRy);
};

namespace detail {
template <typename P, typename A>
inline A LinearTerm(const P& px, float w) {
  if constexpr (std::is_same_v<P, SPixelGray8>) return static_cast<A>(T32(static_cast<float>(px.btPx) * w));
  else if constexpr (std::is_same_v<P, SPixelGray16>) return static_cast<A>(T32(static_cast<float>(px.u2Px) * w));
  else if constexpr (std::is_same_v<P, SPixelF32>) return w * px.f4Px;
  else return px.f8Px * static_cast<double>(w);
}
template <typename P, typename A>
inline void LinearStore(P& px, A sum) {
  if constexpr (std::is_same_v<P, SPixelGray8>) px.btPx = Low8(sum);
  else if constexpr (std::is_same_v<P, SPixelGray16>) px.u2Px = Low16(sum);
  else if constexpr (std::is_same_v<P, SPixelF32>) px.f4Px = sum;
  else px.f8Px = sum;
}
}  // namespace detail

template <typename Pin, typename AccIn, typename Pout, typename AccOut, size_t N>
tqcore::CExpected<bool> CScalingLinearHelper<Pin, AccIn, Pout, AccOut, N>::scale(const CImage2D& in, CImage2D& out,
                                                                                  size_t szRx, size_t szRy) {
  TQ_TRACE_MODULE("acc_image2d_scaling");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CScalingLinearHelper", "scale");
  auto expSizes = detail::ScalingSizes<Pin, Pout>(in, out, szRx, szRy, ___ct);
  if (expSizes.isError()) return expSizes.error();
  const uint64_t szF = expSizes.get().szF, szW = expSizes.get().szW, szH = expSizes.get().szH;
  const uint64_t szWO = expSizes.get().szWO, szHO = expSizes.get().szHO;
  CImage2DPixelWriter<Pout> writer(out);
  CImage2DPixelReader<Pin> reader(in);
  auto expFits = detail::CheckScalingOutput(expSizes.get(), writer, ___ct);
  if (expFits.isError()) return expFits.error();
  {
    auto expLast = reader.scanlineAt(szW - 1, szH - 1);
    if (expLast.isError()) return expLast.error();
  }
  const uint64_t szN = (szF < N) ? szF : N;
  const float w = 1.0f / static_cast<float>(szN);
  const Pin* rows[N];
  for (uint64_t j = 0, y0 = 0; j < szHO; ++j, y0 += szN) {
    auto expOut = writer.scanlineAt(0, j);
    if (expOut.isError()) return expOut.error();
    Pout* pOut = expOut.get();
    detail::FetchRowStarts(reader, y0, szN, szH, rows);
    for (uint64_t c = 0; c < szWO; ++c) {
      AccIn sum = 0;
      for (uint64_t i = 0; i < szN; ++i) {
        const uint64_t x = c * szN + i;
        if (nullptr == rows[i] || x >= szW) continue;
        sum += detail::LinearTerm<Pin, AccIn>(rows[i][x], w);
      }
      detail::LinearStore<Pout, AccIn>(pOut[c], sum);
    }
  }
  return true;
}

// Block-mean scaling: output pixel (i, j) summarises the input pixels with x from i*f to
// min((i + 1) * f, W) - 1 and y from j*f to min((j + 1) * f, H) - 1 (at most N rows of a block).
// The functor takes (row starts, block width, block rows) and returns the packed output value,
// which PixelFromScalar turns into the output pixel.
template <typename Pin, typename AccIn, typename F, typename Pout, typename AccOut, size_t N>
class CScalingCustomHelper {
 public:
  static tqcore::CExpected<bool> scale(const CImage2D& in, CImage2D& out, size_t szRx, size_t szRy, F functor);
};

template <typename Pin, typename AccIn, typename F, typename Pout, typename AccOut, size_t N>
tqcore::CExpected<bool> CScalingCustomHelper<Pin, AccIn, F, Pout, AccOut, N>::scale(const CImage2D& in, CImage2D& out,
                                                                                     size_t szRx, size_t szRy,
                                                                                     F functor) {
  TQ_TRACE_MODULE("acc_image2d_scaling");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CScalingCustomHelper", "scale");
  auto expSizes = detail::ScalingSizes<Pin, Pout>(in, out, szRx, szRy, ___ct);
  if (expSizes.isError()) return expSizes.error();
  const uint64_t szF = expSizes.get().szF, szW = expSizes.get().szW, szH = expSizes.get().szH;
  const uint64_t szWO = expSizes.get().szWO, szHO = expSizes.get().szHO;
  CImage2DPixelWriter<Pout> writer(out);
  CImage2DPixelReader<Pin> reader(in);
  auto expFits = detail::CheckScalingOutput(expSizes.get(), writer, ___ct);
  if (expFits.isError()) return expFits.error();
  const Pin* rows[N];
  for (uint64_t j = 0, y0 = 0; j < szHO; ++j) {
    auto expOut = writer.scanlineAt(0, j);
    if (expOut.isError()) return expOut.error();
    Pout* pOut = expOut.get();
    const uint64_t szFull = (j < szH / szF) ? szF : szH % szF;
    const uint64_t szN = (szFull < N) ? szFull : N;
    detail::FetchRowStarts(reader, y0, szN, szH, rows);
    uint64_t szPassed = 0;
    for (uint64_t i = 0; i < szWO; ++i) {
      const uint64_t szCount = (i < szW / szF) ? szF : szW % szF;
      *pOut++ = PixelFromScalar<Pout>(functor(rows, static_cast<size_t>(szCount), static_cast<size_t>(szN)));
      szPassed += szCount;
      if (szPassed < szW)
        for (uint64_t r = 0; r < szN; ++r)
          if (nullptr != rows[r]) rows[r] += szCount;
    }
    y0 += szN;
  }
  return true;
}

namespace detail {
// Bytes of one pixel that the block mean averages, and the bit position of each byte's mean in
// the packed value: output byte k is the mean of input byte k once PixelFromScalar unpacks it.
template <typename P>
struct SMeanBytes;
template <>
struct SMeanBytes<SPixelGray8> {
  static constexpr unsigned kCount = 1;
  static constexpr unsigned Shift(unsigned) { return 0; }
};
template <>
struct SMeanBytes<SPixelRGB24> {
  static constexpr unsigned kCount = 3;
  static constexpr unsigned Shift(unsigned k) { return 8 * k; }
};
template <>
struct SMeanBytes<SPixelBGR24> {
  static constexpr unsigned kCount = 3;
  static constexpr unsigned Shift(unsigned k) { return 8 * (2 - k); }
};
template <>
struct SMeanBytes<SPixelRGBA> {
  static constexpr unsigned kCount = 4;
  static constexpr unsigned Shift(unsigned k) { return 8 * k; }
};
template <>
struct SMeanBytes<SPixelABGR> : SMeanBytes<SPixelRGBA> {};
}  // namespace detail

// Mean of a block as the mean functors compute it: each sample adds (s / M) / D to a
// single-precision sum (D = width * rows, empty row starts counted too), the sum times M is
// truncated toward zero and keeps its low bits; REAL32 and REAL64 add s / D and do not truncate.
template <typename P, typename A>
A BlockMean(const P* const* rows, size_t count, size_t n) {
  if constexpr (std::is_same_v<P, SPixelF32> || std::is_same_v<P, SPixelF64>) {
    using T = std::conditional_t<std::is_same_v<P, SPixelF32>, float, double>;
    const T d = static_cast<T>(count * n);
    T sum = 0;
    for (size_t r = 0; r < n; ++r)
      if (nullptr != rows[r])
        for (size_t x = 0; x < count; ++x) {
          if constexpr (std::is_same_v<P, SPixelF32>) sum += rows[r][x].f4Px / d;
          else sum += rows[r][x].f8Px / d;
        }
    return static_cast<A>(sum);
  } else if constexpr (std::is_same_v<P, SPixelGray16>) {
    const float d = static_cast<float>(count * n);
    float sum = 0;
    for (size_t r = 0; r < n; ++r)
      if (nullptr != rows[r])
        for (size_t x = 0; x < count; ++x) sum += (static_cast<float>(rows[r][x].u2Px) / 65535.0f) / d;
    const float scaled = sum * 65535.0f;
    return static_cast<A>(Low16(T32(scaled)));
  } else {
    using B = detail::SMeanBytes<P>;
    const float d = static_cast<float>(count * n);
    float sums[B::kCount] = {};
    for (size_t r = 0; r < n; ++r)
      if (nullptr != rows[r])
        for (size_t x = 0; x < count; ++x) {
          const auto* bytes = reinterpret_cast<const uint8_t*>(&rows[r][x]);
          for (unsigned k = 0; k < B::kCount; ++k) sums[k] += (static_cast<float>(bytes[k]) / 255.0f) / d;
        }
    uint32_t packed = 0;
    for (unsigned k = 0; k < B::kCount; ++k) {
      const float scaled = sums[k] * 255.0f;
      packed |= static_cast<uint32_t>(Low8(T32(scaled))) << B::Shift(k);
    }
    return static_cast<A>(packed);
  }
}

}  // namespace tqacc
