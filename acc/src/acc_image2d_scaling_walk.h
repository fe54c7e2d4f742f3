#pragma once
// The diagonal walk of the linear and gamma-2 scaling modules: output pixel (c, r) folds the n
// samples (c*n + j, y0 + j) of its block's diagonal (n = min(f, 2048)). A sample in a missing row
// or at column W or more is not taken; every division still uses n. An output row that cannot
// be addressed ends the walk without a report.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "acc_image2d.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"

namespace tqacc::detail {

constexpr uint64_t kSCALING_BLOCK_ROWS = 2048;

// The checks of a table-dispatched scaling entry, reported in the entry's trace scope; true when
// the table entry for the input's pixel type is to be called. bEqualFactors: unequal factors
// are a bug here rather than an error of the per-type work.
template <typename Table>
bool ScalingEntryChecks(const Table& TqAFN, const CImage2D& imgIn, const CImage2D& imgOut, size_t szRx, size_t szRy,
                        bool bEqualFactors, const tqcore::CCoreTrace& ___ct) {
  if (imgIn.isNIL() || imgOut.isNIL()) return false;
  if (imgIn.info().type != imgOut.info().type) {
    TQ_BUG("imgIn.info().type != imgOut.info().type", "Input and output image pixel types do not match");
    return false;
  }
  if (CImage2DUtility::IsZero(imgIn)) return false;
  const size_t szIndex = static_cast<size_t>(imgIn.info().type);
  if (szIndex >= std::size(TqAFN)) {
    TQ_BUG("szIndex >= TQ_CORE_ARRAY_SIZE(TqAFN)", "Invalid array size");
    return false;
  }
  if (bEqualFactors && szRx != szRy) {
    TQ_BUG("szRx != szRy", "Different scaling factors for X and Y");
    return false;
  }
  if (nullptr == TqAFN[szIndex]) {
    TQ_BUG("nullptr == TqAFN[szIndex]", "Functor pointer is NULL");
    return false;
  }
  // Outside the callers' contract: refused rather than divided by.
  if (0 == szRx || 0 == szRy) {
    TQ_BUG("0 == szRx || 0 == szRy", "Invalid scaling factor");
    return false;
  }
  return true;
}

// Term: struct with Acc, add(Acc&, const P&, float n) and P finish(const Acc&, float n).
template <typename P, typename Term>
void DiagonalWalk(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, const Term& term) {
  CImage2DPixelWriter<P> writer(imgOut);
  if (UNDEF == writer.pixelType()) return;
  CImage2DPixelReader<P> reader(imgIn);
  const uint64_t szN = (szRx < kSCALING_BLOCK_ROWS) ? szRx : kSCALING_BLOCK_ROWS;
  if (0 == szN) return;
  const float fN = static_cast<float>(szN);
  const uint64_t szW = imgIn.info().szWidthInPixel;
  const uint64_t szH = imgIn.info().szHeightInPixel;
  const uint64_t szWO = writer.widthInPixel();
  const uint64_t szHO = writer.heightInPixel();
  const P* rows[kSCALING_BLOCK_ROWS];
  for (uint64_t r = 0, y0 = 0; r < szHO; ++r, y0 += szN) {
    auto expOut = writer.scanlineAt(0, r);
    if (expOut.isError()) {
      (void)expOut.error();
      return;
    }
    P* pOut = expOut.get();
    FetchRowStarts(reader, y0, szN, szH, rows);
    for (uint64_t c = 0; c < szWO; ++c) {
      typename Term::Acc acc{};
      for (uint64_t j = 0; j < szN; ++j) {
        const uint64_t x = c * szN + j;
        if (nullptr != rows[j] && x < szW) term.add(acc, rows[j][x], fN);
      }
      pOut[c] = term.finish(acc, fN);
    }
  }
}

// Linear terms: each part or channel scaled to [0, 1] by its range K, divided by n, scaled back,
// all in single precision; integer sums truncated toward zero into their low bits.
template <typename P>
struct SLinearTerm;

template <typename P, typename V, int K>
struct SLinearComplexTerm {
  struct Acc {
    float re = 0, im = 0;
  };
  static float Part(V v, float n) {
    if constexpr (K == 0) return static_cast<float>(v) / n;
    else if constexpr (K == 1) return ((static_cast<float>(v) / 32767.0f) / n) * 32767.0f;
    else if constexpr (K == 2) return ((static_cast<float>(v) / 65535.0f) / n) * 65535.0f;
    else if constexpr (K == 3) return ((static_cast<float>(v) * 0x1p-31f) / n) * 0x1p31f;
    else return ((static_cast<float>(v) * 0x1p-32f) / n) * 0x1p32f;
  }
  void add(Acc& a, const P& p, float n) const {
    a.re += Part(p.vPx.m_v[0], n);
    a.im += Part(p.vPx.m_v[1], n);
  }
  static V Out(float s) {
    if constexpr (K == 0) return s;
    else if constexpr (K == 1 || K == 2) return static_cast<V>(Low16(T32(s)));
    else if constexpr (K == 3) return T32(s);
    else return static_cast<V>(Low32(T64(s)));
  }
  P finish(const Acc& a, float) const {
    P out{};
    out.vPx.m_v[0] = Out(a.re);
    out.vPx.m_v[1] = Out(a.im);
    return out;
  }
};
template <>
struct SLinearTerm<SPixelComplexF32> : SLinearComplexTerm<SPixelComplexF32, float, 0> {};
template <>
struct SLinearTerm<SPixelComplexI16> : SLinearComplexTerm<SPixelComplexI16, int16_t, 1> {};
template <>
struct SLinearTerm<SPixelComplexU16> : SLinearComplexTerm<SPixelComplexU16, uint16_t, 2> {};
template <>
struct SLinearTerm<SPixelComplexI32> : SLinearComplexTerm<SPixelComplexI32, int32_t, 3> {};
template <>
struct SLinearTerm<SPixelComplexU32> : SLinearComplexTerm<SPixelComplexU32, uint32_t, 4> {};

template <>
struct SLinearTerm<SPixelRGBF32> {
  struct Acc {
    float v[3] = {0, 0, 0};
  };
  void add(Acc& a, const SPixelRGBF32& p, float n) const {
    for (int k = 0; k < 3; ++k) a.v[k] += p.vPx.m_v[k] / n;
  }
  SPixelRGBF32 finish(const Acc& a, float) const {
    SPixelRGBF32 out{};
    for (int k = 0; k < 3; ++k) out.vPx.m_v[k] = a.v[k];
    return out;
  }
};

template <>
struct SLinearTerm<SPixelRGB16> {
  struct Acc {
    float r = 0, g = 0, b = 0;
  };
  void add(Acc& a, const SPixelRGB16& p, float n) const {
    a.r += ((static_cast<float>(p.u2R) / 31.0f) / n) * 31.0f;
    a.g += ((static_cast<float>(p.u2G) / 31.0f) / n) * 31.0f;
    a.b += ((static_cast<float>(p.u2B) / 63.0f) / n) * 63.0f;
  }
  SPixelRGB16 finish(const Acc& a, float) const {
    SPixelRGB16 out{};
    out.u2R = static_cast<uint16_t>(T32(a.r) & 0x1F);
    out.u2G = static_cast<uint16_t>(T32(a.g) & 0x1F);
    out.u2B = static_cast<uint16_t>(T32(a.b) & 0x3F);
    return out;
  }
};

}  // namespace tqacc::detail

namespace tqacc::detail {

// Gamma-2 terms: RGBF32 channel means raised to 1 / gamma; complex pixels give their mean
// modulus as the real part and 0 as the imaginary part.
template <typename P>
struct SGamma2Term {
  float gamma = 1.0f;
  struct Acc {
    float v[3] = {0, 0, 0};
  };
  void add(Acc& a, const P& p, float n) const {
    if constexpr (std::is_same_v<P, SPixelRGBF32>) {
      for (int k = 0; k < 3; ++k) a.v[k] += p.vPx.m_v[k] / n;
    } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
      const float re = p.vPx.m_v[0], im = p.vPx.m_v[1];
      a.v[0] += sqrtf(re * re + im * im);
    } else {
      const double re = static_cast<double>(p.vPx.m_v[0]), im = static_cast<double>(p.vPx.m_v[1]);
      a.v[0] += static_cast<float>(std::sqrt(re * re + im * im));
    }
  }
  P finish(const Acc& a, float n) const {
    P out{};
    if constexpr (std::is_same_v<P, SPixelRGBF32>) {
      const float e = 1.0f / gamma;
      for (int k = 0; k < 3; ++k) out.vPx.m_v[k] = powf(a.v[k], e);
    } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
      out.vPx.m_v[0] = a.v[0] / n;
    } else {
      const float mean = a.v[0] / n;
      using V = std::remove_reference_t<decltype(out.vPx.m_v[0])>;
      if constexpr (sizeof(V) == 2) out.vPx.m_v[0] = static_cast<V>(Low16(T32(mean)));
      else if constexpr (std::is_signed_v<V>) out.vPx.m_v[0] = T32(mean);
      else out.vPx.m_v[0] = Low32(T64(mean));
    }
    return out;
  }
};

}  // namespace tqacc::detail

namespace tqacc::detail {

// Prints a per-type error with the entry's format (none: dropped silently); the error counts as
// inspected either way.
inline void PrintScalingError(const char* format, tqcore::CExpected<bool>& exp) {
  if (!exp.isError()) return;
  const tqcore::CError& error = exp.error();
  if (nullptr == format) return;
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  tqcore::CConsole::GetInstance().err(tqcore::TqF(buffer.first, buffer.second, format, error.message()));
}

// A block-mean functor; each call traces under the entry that made it, in that entry's module.
template <typename P, typename A>
struct SMeanFunctor {
  const char* name;
  tqcore::CCoreTraceModule* pModule;
  A operator()(const P* const* rows, size_t count, size_t n) const {
    ::tqcore::CCoreTrace ___ct(name, *pModule);
    return BlockMean<P, A>(rows, count, n);
  }
};

template <typename P, typename A>
void ScaleBlockMean(const char* name, tqcore::CCoreTraceModule& module, const char* format, const CImage2D& imgIn,
                    CImage2D& imgOut, size_t szRx, size_t szRy) {
  auto exp = CScalingCustomHelper<P, A, SMeanFunctor<P, A>, P, A, kSCALING_BLOCK_ROWS>::scale(imgIn, imgOut, szRx, szRy,
                                                                               SMeanFunctor<P, A>{name, &module});
  PrintScalingError(format, exp);
}

}  // namespace tqacc::detail
