#pragma once
// The whole-image painters over one input pixel record T:
// - Image2DCopy<T>: copies the common top-left area of two images of T, row by row as raw
//   bytes (NaN payloads and alpha bytes arrive unchanged);
// - compareImg<T>: compares two images of T within a tolerance;
// - the value painters (output first, input second): img2AbsF32/F64, img2PowF32/F64,
//   dBimg2PowF32, realImg2float32, complexImg2float32, realImg2uint16, complexImg2uint16.
// Every check runs before any pixel is written; a failing row leaves the rows above it done.
// The caller makes sure the input holds T pixels.
#include <cmath>
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel2float32.h"
#include "acc_pixel2uint16.h"
#include "acc_pixelLogToPow.h"
#include "acc_pixelPow64.h"
#include "acc_pixel_query.h"
#include "core_console.h"
#include "core_expected.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_trace.h"

namespace tqacc {

// The smaller width and the smaller height of two images.
struct SCommonArea {
  uint32_t w;
  uint32_t h;
};
inline SCommonArea CommonArea(const CImage2D& a, const CImage2D& b) {
  const CImage2D::Info& ia = a.info();
  const CImage2D::Info& ib = b.info();
  return {ia.szWidthInPixel < ib.szWidthInPixel ? ia.szWidthInPixel : ib.szWidthInPixel,
          ia.szHeightInPixel < ib.szHeightInPixel ? ia.szHeightInPixel : ib.szHeightInPixel};
}

template <typename T>
tqcore::CExpected<bool> Image2DCopy(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy");
  TQ_TRACE_SCOPE("tqacc::Image2DCopy");
  CImage2DPixelWriter<T> writer(dst);
  CImage2DPixelReader<T> reader(src);
  const SCommonArea area = CommonArea(dst, src);
  const uint64_t rowBytes = uint64_t(area.w) * sizeof(T);
  for (uint32_t y = 0; y < area.h; ++y) {
    auto out = writer.scanlineAt(0, y);
    if (out.isError()) return out.error();
    auto in = reader.scanlineAt(0, y);
    if (in.isError()) return in.error();
    if (nullptr == out.get() || nullptr == in.get()) return TQ_ERROR("Scan-line is NULL");
    tqcore::CMemory::Move(out.get(), rowBytes, in.get(), rowBytes);
  }
  return true;
}

template <typename T>
tqcore::CExpected<bool> compareImg(const CImage2D& a, const CImage2D& b, float tolerance, bool verbose) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy");
  TQ_TRACE_SCOPE("tqacc::compareImg");
  CImage2DPixelReader<T> ra(a);
  CImage2DPixelReader<T> rb(b);
  const uint64_t width = a.info().szWidthInPixel, height = a.info().szHeightInPixel;
  // The caller compares the sizes; rows are never walked past the smaller image.
  if (width != b.info().szWidthInPixel || height != b.info().szHeightInPixel)
    return TQ_ERROR("Images with different sizes");
  if (0 == height) return true;
  const double tol = tolerance;
  uint64_t count = 0;
  double sumRe = 0.0, sumIm = 0.0;
  auto component = [](double p, double q) { return (std::isnan(p) && std::isnan(q)) ? 0.0 : std::fabs(p - q); };
  for (uint64_t y = 0; y < height; ++y) {
    auto expA = ra.scanlineAt(0, y);
    if (expA.isError()) return expA.error();
    auto expB = rb.scanlineAt(0, y);
    if (expB.isError()) return expB.error();
    const T* pa = expA.get();
    const T* pb = expB.get();
    if (nullptr == pa || nullptr == pb) return TQ_ERROR("Input scan-line is NULL");
    for (uint64_t x = 0; x < width; ++x) {
      const SPixelQueryOut qa = PixelQuery<T>(pa[x]);
      const SPixelQueryOut qb = PixelQuery<T>(pb[x]);
      const bool isComplex = 0 != (qa.u4Complex & 1u);
      const double realErr = component(qa.f8Value, qb.f8Value);
      const double cpxErr = isComplex ? component(qa.f8Imag, qb.f8Imag) : 0.0;
      if (!(std::isnan(realErr) || std::isnan(cpxErr) || realErr > tol || cpxErr > tol)) continue;
      ++count;
      sumRe += std::fabs(qa.f8Value - qb.f8Value);
      sumIm += std::fabs(qa.f8Imag - qb.f8Imag);
      if (verbose) {
        const std::pair<char*, std::size_t> buffer = tqcore::CConsole::GetThreadLocalBuffer();
        tqcore::TqF(buffer.first, buffer.second,
                    "[imgCompare]: diff pixel at row=%zu col=%zu realErr=%f cpxErr=%f PixelA[%f,%f] PixelB[%f,%f]\n",
                    static_cast<size_t>(y), static_cast<size_t>(x), realErr, cpxErr, qa.f8Value, qa.f8Imag,
                    qb.f8Value, qb.f8Imag);
        tqcore::CConsole::GetInstance().err(buffer.first);
      }
    }
  }
  if (0 == count) return true;
  char text[256];
  const double n = static_cast<double>(count);
  tqcore::TqF(text, sizeof(text), "[imgCompare]: different pixels are %zu, realErr(abs avg) [%f], cpxErr(abs avg) [%f]",
              static_cast<size_t>(count), sumRe / n, sumIm / n);
  return TQ_ERROR(text);
}

namespace detail {

// What tells the value painters apart besides their per-pixel rule: the output pixel type with
// its message, the size messages (with or without a full stop) and the accepted inputs.
struct SValueFamily {
  PixelType output;
  const char* outputMessage;
  const char* widthMessage;
  const char* heightMessage;
  const char* inputMessage;
  bool (*accepts)(PixelType);
};

inline bool AcceptsArith(PixelType t) { return t >= RGB16 && t <= REAL64; }
inline bool AcceptsScalar(PixelType t) { return t == GRAY8 || t == GRAY16 || t == REAL32 || t == REAL64; }
inline bool AcceptsComplex(PixelType t) { return t >= CPXF32 && t <= CPXF64; }
inline bool AcceptsReal(PixelType t) { return AcceptsArith(t) && !AcceptsComplex(t); }

inline constexpr const char* kWidths = "Images with non equal widths";
inline constexpr const char* kHeights = "Images with non equal heights";
inline constexpr const char* kWidthsDot = "Images with non equal widths.";
inline constexpr const char* kHeightsDot = "Images with non equal heights.";
inline constexpr const char* kUnsupported = "Unsupported pixel type.";
inline constexpr const char* kOnlyReal =
    "Only GRAY8, GRAY16, RGB16, RGB24, BGR24, RGBA, ABGR, REAL32 or REAL64 input real images allowed.";
inline constexpr const char* kOnlyComplex =
    "Only CPXI16, CPXU16, CPXI32, CPXU32, CPXF32 or CPXF64 input complex images allowed.";
inline constexpr const char* kMustREAL32 = "Destination images pixel type must be real REAL32.";
inline constexpr const char* kMustREAL64 = "Destination images pixel type must be real REAL64.";

inline constexpr SValueFamily kAbsPowF32{REAL32, kMustREAL32, kWidths, kHeights, kUnsupported, AcceptsArith};
inline constexpr SValueFamily kAbsPowF64{REAL64, kMustREAL64, kWidths, kHeights, kUnsupported, AcceptsArith};
inline constexpr SValueFamily kDbPowF32{REAL32, kMustREAL32, kWidths, kHeights, kUnsupported, AcceptsScalar};
inline constexpr SValueFamily kRealF32{REAL32, kMustREAL32, kWidthsDot, kHeightsDot, kOnlyReal, AcceptsReal};
inline constexpr SValueFamily kRealU16{GRAY16, "Destination images pixel type must be real GRAY16.", kWidthsDot,
                                       kHeightsDot, kOnlyReal, AcceptsReal};
inline constexpr SValueFamily kComplexF32{CPXF32, "Destination images pixel type must be complex CPXF32.",
                                          kWidthsDot, kHeightsDot, kOnlyComplex, AcceptsComplex};
inline constexpr SValueFamily kComplexU16{CPXU16, "Destination images pixel type must be complex CPXU16.",
                                          kWidthsDot, kHeightsDot, kOnlyComplex, AcceptsComplex};

// Writes f(input pixel) into the output pixels of the top-left width x height area, row by
// row: the input row's address first, then the output row's; an address error is returned
// unchanged, rows above it stay written.
template <typename In, typename Out, typename F>
tqcore::CExpected<bool> MapRows(const CImage2D& in, CImage2D& out, uint64_t width, uint64_t height, F f,
                                const tqcore::CCoreTrace& ___ct) {
  CImage2DPixelReader<In> reader(in);
  CImage2DPixelWriter<Out> writer(out);
  for (uint64_t y = 0; y < height; ++y) {
    auto expIn = reader.scanlineAt(0, y);
    if (expIn.isError()) return expIn.error();
    const In* pIn = expIn.get();
    if (nullptr == pIn) return TQ_ERROR("Input scan-line is NULL");
    auto expOut = writer.scanlineAt(0, y);
    if (expOut.isError()) return expOut.error();
    Out* pOut = expOut.get();
    if (nullptr == pOut) return TQ_ERROR("Output scan-line is NULL");
    for (uint64_t x = 0; x < width; ++x) pOut[x] = f(pIn[x]);
  }
  return true;
}

// The checks (widths, heights, output type, input type), then the row walk writing
// f(input pixel) into every output pixel.
template <typename Out, typename In, typename F>
tqcore::CExpected<bool> ValuePaint(CImage2D& out, const CImage2D& in, const SValueFamily& family, F f,
                                   const tqcore::CCoreTrace& ___ct) {
  const CImage2D::Info& io = out.info();
  const CImage2D::Info& ii = in.info();
  if (io.szWidthInPixel != ii.szWidthInPixel) return TQ_ERROR(family.widthMessage);
  if (io.szHeightInPixel != ii.szHeightInPixel) return TQ_ERROR(family.heightMessage);
  if (io.type != family.output) return TQ_ERROR(family.outputMessage);
  if (!family.accepts(ii.type)) return TQ_ERROR(family.inputMessage);
  if constexpr (!std::is_invocable_v<F, const In&>) {
    return TQ_ERROR(family.inputMessage);
  } else {
    return MapRows<In, Out>(in, out, ii.szWidthInPixel, ii.szHeightInPixel, f, ___ct);
  }
}

template <typename T>
constexpr bool kIsScalarRecord = std::is_same_v<T, SPixelGray8> || std::is_same_v<T, SPixelGray16> ||
                                 std::is_same_v<T, SPixelF32> || std::is_same_v<T, SPixelF64>;

// A rule that no input of T may reach (the family refuses T's pixel type first).
struct SNoRule {};

}  // namespace detail

#define TQACC_VALUE_PAINTER(name, Out, family, rule)                                      \
  template <typename T>                                                                   \
  tqcore::CExpected<bool> name(CImage2D& out, const CImage2D& in) {                       \
    TQ_TRACE_MODULE("acc_image2d_painter_easy");                                          \
    TQ_TRACE_SCOPE("tqacc::" #name);                                                      \
    return detail::ValuePaint<Out, T>(out, in, detail::family, rule, ___ct);              \
  }

TQACC_VALUE_PAINTER(img2AbsF32, SPixelF32, kAbsPowF32, [](const T& p) { return SPixelF32{std::sqrt(PixelPow(p))}; })
TQACC_VALUE_PAINTER(img2AbsF64, SPixelF64, kAbsPowF64, [](const T& p) { return SPixelF64{std::sqrt(PixelPow64(p))}; })
TQACC_VALUE_PAINTER(img2PowF32, SPixelF32, kAbsPowF32, [](const T& p) { return SPixelF32{PixelPow(p)}; })
TQACC_VALUE_PAINTER(img2PowF64, SPixelF64, kAbsPowF64, [](const T& p) { return SPixelF64{PixelPow64(p)}; })
// Decibels are read from the four scalar records only.
TQACC_VALUE_PAINTER(dBimg2PowF32, SPixelF32, kDbPowF32, ([] {
                      if constexpr (detail::kIsScalarRecord<T>) {
                        return [](const T& p) { return SPixelF32{PixelLogToPow(p)}; };
                      } else {
                        return detail::SNoRule{};
                      }
                    }()))
TQACC_VALUE_PAINTER(realImg2float32, SPixelF32, kRealF32, [](const T& p) { return Pixel2float32<SPixelF32>(p); })
TQACC_VALUE_PAINTER(realImg2uint16, SPixelGray16, kRealU16, [](const T& p) { return Pixel2uint16<SPixelGray16>(p); })
TQACC_VALUE_PAINTER(complexImg2float32, SPixelComplexF32, kComplexF32,
                    [](const T& p) { return Pixel2float32<SPixelComplexF32>(p); })
TQACC_VALUE_PAINTER(complexImg2uint16, SPixelComplexU16, kComplexU16,
                    [](const T& p) { return Pixel2uint16<SPixelComplexU16>(p); })
#undef TQACC_VALUE_PAINTER

// The input records of the families; the instances are compiled in three modules
// (acc_image2d_painter_easy.cpp: copy and comparison; acc_image2d_painter_easy_power.cpp:
// magnitude and power; acc_image2d_painter_easy_samples.cpp: decibels and sample conversions).
#define TQACC_REAL_RECORDS(X)                                                                                   \
  X(SPixelRGB16) X(SPixelGray8) X(SPixelGray16) X(SPixelRGB24) X(SPixelBGR24) X(SPixelRGBA) X(SPixelABGR)     \
  X(SPixelF32) X(SPixelF64)
#define TQACC_COMPLEX_RECORDS(X)                                                                                \
  X(SPixelComplexF32) X(SPixelComplexI16) X(SPixelComplexU16) X(SPixelComplexI32) X(SPixelComplexU32)          \
  X(SPixelComplexF64)
#define TQACC_ARITH_RECORD_LIST(X) TQACC_REAL_RECORDS(X) TQACC_COMPLEX_RECORDS(X)

#define TQACC_COMPARE_PAINTERS(kw, T) \
  kw template TQACC_API tqcore::CExpected<bool> compareImg<T>(const CImage2D&, const CImage2D&, float, bool);
#define TQACC_POWER_PAINTERS(kw, T)                                                          \
  kw template TQACC_API tqcore::CExpected<bool> img2AbsF32<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> img2AbsF64<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> img2PowF32<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> img2PowF64<T>(CImage2D&, const CImage2D&);
#define TQACC_DB_PAINTERS(kw, T) \
  kw template TQACC_API tqcore::CExpected<bool> dBimg2PowF32<T>(CImage2D&, const CImage2D&);
#define TQACC_REAL_PAINTERS(kw, T)                                                                 \
  kw template TQACC_API tqcore::CExpected<bool> realImg2float32<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> realImg2uint16<T>(CImage2D&, const CImage2D&);
#define TQACC_COMPLEX_PAINTERS(kw, T)                                                                 \
  kw template TQACC_API tqcore::CExpected<bool> complexImg2float32<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> complexImg2uint16<T>(CImage2D&, const CImage2D&);

#define TQACC_EXTERN_PAINTERS(T) \
  TQACC_COMPARE_PAINTERS(extern, T) TQACC_POWER_PAINTERS(extern, T) TQACC_DB_PAINTERS(extern, T)
#define TQACC_EXTERN_REAL(T) TQACC_REAL_PAINTERS(extern, T)
#define TQACC_EXTERN_COMPLEX(T) TQACC_COMPLEX_PAINTERS(extern, T)
TQACC_ARITH_RECORD_LIST(TQACC_EXTERN_PAINTERS)
TQACC_REAL_RECORDS(TQACC_EXTERN_REAL)
TQACC_COMPLEX_RECORDS(TQACC_EXTERN_COMPLEX)
#undef TQACC_EXTERN_PAINTERS
#undef TQACC_EXTERN_REAL
#undef TQACC_EXTERN_COMPLEX

// Every record but CH4F32 (acc_image2d_painter_easy.cpp).
#define TQACC_COPY_RECORDS(X)                                                                              \
  X(SPixelRGB16) X(SPixelGray8) X(SPixelGray16) X(SPixelRGB24) X(SPixelBGR24) X(SPixelRGBA) X(SPixelABGR) \
  X(SPixelF32) X(SPixelComplexF32) X(SPixelComplexI16) X(SPixelComplexU16) X(SPixelComplexI32)            \
  X(SPixelComplexU32) X(SPixelComplexF64) X(SPixelF64) X(SPixelRGBF32) X(SPixelHSI)

#define TQACC_EXTERN_COPY(T) extern template TQACC_API tqcore::CExpected<bool> Image2DCopy<T>(CImage2D&, const CImage2D&);
TQACC_COPY_RECORDS(TQACC_EXTERN_COPY)
#undef TQACC_EXTERN_COPY

}  // namespace tqacc
