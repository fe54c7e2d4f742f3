// The per-pixel passes of the FFT operation object: grey, colour, real and complex-integer
// pixels into complex working images, the normalisation of inverse results and their real
// parts. Kept apart from the request's steps so that neither translation unit grows large; the
// passes trace under the operation object's module.
#include <cmath>
#include <string>
#include <type_traits>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_query.h"
#include "core_abort.h"
#include "core_trace.h"
#include "en_fft_operation_impl.h"

namespace tq_en_fft {

namespace {

using tqacc::CImage2D;

tqcore::CCoreTraceModule& OperationModule() {
  static tqcore::CCoreTraceModule module("en_fft_operation_impl", nullptr);
  return module;
}
#define TQ_EN_FFT_SCOPE(fn)                 \
  tqcore::CCoreTraceModule& ___cm = OperationModule(); \
  TQ_TRACE_SCOPE(fn)

// Element type of a complex float record.
template <typename C>
using ElementOf = std::remove_cv_t<std::remove_reference_t<decltype(C{}.vPx.m_v[0])>>;
// The real record of a complex float record's precision.
template <typename C>
using RealOf = std::conditional_t<std::is_same_v<C, tqacc::SPixelComplexF64>, tqacc::SPixelF64, tqacc::SPixelF32>;

// Working size no larger than the image.
bool Covers(const CImage2D& image, uint64_t width, uint64_t height) {
  return width <= image.widthInPixel() && height <= image.heightInPixel();
}

// One converted pixel. Non-finite pixels stay as the new image holds them (zero).
template <typename TIn, typename TOut>
void ConvertPixel(const TIn& p, TOut& o) {
  using F = ElementOf<TOut>;
  const tqacc::SPixelQueryOut q = tqacc::PixelQuery<TIn>(p);
  if (q.u4NotFinite) return;
  if constexpr (std::is_same_v<TIn, tqacc::SPixelF64>) {
    // The value exactly: rounding it to float first would lose precision and turn values
    // beyond the float range into infinities.
    o.vPx.m_v[0] = p.f8Px;
    o.vPx.m_v[1] = 0.0;
  } else if constexpr (std::is_same_v<TIn, tqacc::SPixelComplexI16> || std::is_same_v<TIn, tqacc::SPixelComplexU16> ||
                       std::is_same_v<TIn, tqacc::SPixelComplexI32> || std::is_same_v<TIn, tqacc::SPixelComplexU32>) {
    o.vPx.m_v[0] = static_cast<F>(static_cast<float>(p.vPx.m_v[0]));
    o.vPx.m_v[1] = static_cast<F>(static_cast<float>(p.vPx.m_v[1]));
  } else {
    // Luminance of colour pixels, the value of grey and REAL32 pixels, in float.
    o.vPx.m_v[0] = static_cast<F>(tqacc::PixelIntensity(p));
    o.vPx.m_v[1] = F(0);
  }
}

// Rows 0 .. height-1 of the input and the output handed to fn as typed row pointers. A row that
// cannot be had is a failed internal check (the working size and the records were checked):
// the bug "expR.isError()" / "expW.isError()", and the request's error is the result.
template <typename TIn, typename TOut, typename Fn>
Result ForEachRowPair(const CImage2D& imageIn, CImage2D& imageOut, uint64_t height, const Fn& fn,
                      const tqcore::CCoreTrace& ___ct) {
  tqacc::CImage2DPixelReader<TIn> reader(imageIn);
  tqacc::CImage2DPixelWriter<TOut> writer(imageOut);
  for (uint64_t y = 0; y < height; ++y) {
    auto expR = reader.scanlineAt(0, y);
    if (expR.isError()) {
      const std::string message = expR.error().message();
      TQ_BUG("expR.isError()", message.c_str());
      return TQ_ERROR(message.c_str());
    }
    auto expW = writer.scanlineAt(0, y);
    if (expW.isError()) {
      const std::string message = expW.error().message();
      TQ_BUG("expW.isError()", message.c_str());
      return TQ_ERROR(message.c_str());
    }
    fn(expR.get(), expW.get());
  }
  return true;
}

// Every finite complex pixel of the working size divided by n, in place.
template <typename C>
Result ScaleInPlace(CImage2D& image, uint64_t width, uint64_t height, ElementOf<C> n, const tqcore::CCoreTrace& ___ct) {
  if (image.info().type != tqacc::PixelTypeFor<C>()) return TQ_ERROR("Only CPXF32 or CPXF64 input images allowed");
  if (!Covers(image, width, height)) return TQ_ERROR("Working size exceeds the image");
  tqacc::CImage2DPixelWriter<C> writer(image);
  for (uint64_t y = 0; y < height; ++y) {
    auto expWrit = writer.scanlineAt(0, y);
    if (expWrit.isError()) {
      const std::string message = expWrit.error().message();
      TQ_BUG("expWrit.isError()", message.c_str());
      return TQ_ERROR(message.c_str());
    }
    C* row = expWrit.get();
    for (uint64_t x = 0; x < width; ++x) {
      auto& v = row[x].vPx.m_v;
      if (!std::isfinite(v[0]) || !std::isfinite(v[1])) continue;
      v[0] = v[0] / n;
      v[1] = v[1] / n;
    }
  }
  return true;
}

// The real part of every finite complex pixel divided by n into the real output.
template <typename C>
Result RealParts(const CImage2D& complexImg, CImage2D& imageOut, uint64_t width, uint64_t height, ElementOf<C> n,
                 const tqcore::CCoreTrace& ___ct) {
  using R = RealOf<C>;
  if (complexImg.info().type != tqacc::PixelTypeFor<C>())
    return TQ_ERROR("Only CPXF32 or CPXF64 input images allowed");
  if (imageOut.info().type != tqacc::PixelTypeFor<R>()) return TQ_ERROR("Only REAL32 or REAL64 output images allowed");
  if (!Covers(complexImg, width, height) || !Covers(imageOut, width, height))
    return TQ_ERROR("Working size exceeds the image");
  if (imageOut.isReadOnly()) return TQ_ERROR("Output image is read-only.");
  return ForEachRowPair<C, R>(
      complexImg, imageOut, height,
      [&](const C* in, R* out) {
        for (uint64_t x = 0; x < width; ++x) {
          const auto& v = in[x].vPx.m_v;
          if (!std::isfinite(v[0]) || !std::isfinite(v[1])) continue;
          if constexpr (std::is_same_v<R, tqacc::SPixelF64>) out[x].f8Px = v[0] / n;
          else out[x].f4Px = v[0] / n;
        }
      },
      ___ct);
}

// N of the 2-D transform, and the transform length of the 1-D one, in the precision's type.
template <typename C>
ElementOf<C> Points(uint64_t n) {
  return static_cast<ElementOf<C>>(static_cast<double>(n));
}


}  // namespace

template <typename TIn, typename TOut>
tqcore::CExpected<CImage2D> CSoOperationImpl::conv2Complex(const CImage2D& imageIn, const char* name,
                                                           const char* folder, uint64_t width, uint64_t height) {
  TQ_EN_FFT_SCOPE("tq_en_fft::CSoOperationImpl::conv2Complex");
  constexpr bool kWIDE = std::is_same_v<TOut, tqacc::SPixelComplexF64>;
  const tqacc::PixelType t = imageIn.info().type;
  if (tqacc::CPXF32 == t || tqacc::CPXF64 == t) return TQ_ERROR("CPXF32 and CPXF64 input images are not allowed.");
  if (!kWIDE && tqacc::REAL64 == t)
    return TQ_ERROR("Input REAL64 image require an output complex image with the same bit depth.");
  if (kWIDE && tqacc::REAL64 != t)
    return TQ_ERROR(
        "Input image with depth less than or equal to 32 bit require an output complex image with 32 bit depth.");
  // The records must be the input's: another type would be read past its rows.
  if (tqacc::PixelTypeFor<TIn>() != t) return TQ_ERROR("Unsupported pixel type");
  if (!Covers(imageIn, width, height)) return TQ_ERROR("Working size exceeds the image");
  const bool inRAM = TemporaryImagesInRAM();
  std::string path;
  auto made = tqacc::CImage2DUtility::NewTempImage(folder, name, kWIDE ? "CPXF64" : "CPXF32", {width, height}, inRAM,
                                                   path);
  if (made.isError()) return made.error();
  CImage2D image = made.get();
  auto filled = ForEachRowPair<TIn, TOut>(
      imageIn, image, height, [&](const TIn* in, TOut* out) {
        for (uint64_t x = 0; x < width; ++x) ConvertPixel(in[x], out[x]);
      },
      ___ct);
  if (filled.isError()) return filled.error();
  return image;
}

template <typename C>
Result CSoOperationImpl::normalization(CImage2D& image, uint64_t width, uint64_t height) {
  TQ_EN_FFT_SCOPE("tq_en_fft::CSoOperationImpl::normalization");
  return ScaleInPlace<C>(image, width, height, Points<C>(width * height), ___ct);
}

template <typename C>
Result CSoOperationImpl::normalization_1d(CImage2D& image, uint64_t width, uint64_t height,
                                          const bool& directionIsCol) {
  TQ_EN_FFT_SCOPE("tq_en_fft::CSoOperationImpl::normalization_1d");
  return ScaleInPlace<C>(image, width, height, Points<C>(directionIsCol ? width : height), ___ct);
}

template <typename C>
Result CSoOperationImpl::complex2Real(const CImage2D& complexImg, CImage2D& imageOut, uint64_t width, uint64_t height) {
  TQ_EN_FFT_SCOPE("tq_en_fft::CSoOperationImpl::complex2Real");
  return RealParts<C>(complexImg, imageOut, width, height, Points<C>(width * height), ___ct);
}

template <typename C>
Result CSoOperationImpl::complex2Real_1d(const CImage2D& complexImg, CImage2D& imageOut, uint64_t width,
                                         uint64_t height, const bool& directionIsCol) {
  TQ_EN_FFT_SCOPE("tq_en_fft::CSoOperationImpl::complex2Real_1d");
  return RealParts<C>(complexImg, imageOut, width, height, Points<C>(directionIsCol ? width : height), ___ct);
}


// Every instance the dispatch tables reach, and the ones the tests call directly.
#define TQ_EN_FFT_CONV_INSTANCE(record, out)                                                                  \
  template tqcore::CExpected<CImage2D> CSoOperationImpl::conv2Complex<tqacc::record, tqacc::out>(            \
      const CImage2D&, const char*, const char*, uint64_t, uint64_t);
TQ_EN_FFT_CONV_INSTANCE(SPixelRGB16, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelGray8, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelGray16, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelRGB24, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelBGR24, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelRGBA, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelABGR, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelF32, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelComplexI16, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelComplexU16, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelComplexI32, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelComplexU32, SPixelComplexF32)
TQ_EN_FFT_CONV_INSTANCE(SPixelF64, SPixelComplexF64)
#undef TQ_EN_FFT_CONV_INSTANCE
#define TQ_EN_FFT_PRECISION_INSTANCE(C)                                                                         \
  template Result CSoOperationImpl::normalization<tqacc::C>(CImage2D&, uint64_t, uint64_t);                    \
  template Result CSoOperationImpl::normalization_1d<tqacc::C>(CImage2D&, uint64_t, uint64_t, const bool&);    \
  template Result CSoOperationImpl::complex2Real<tqacc::C>(const CImage2D&, CImage2D&, uint64_t, uint64_t);    \
  template Result CSoOperationImpl::complex2Real_1d<tqacc::C>(const CImage2D&, CImage2D&, uint64_t, uint64_t, \
                                                              const bool&);
TQ_EN_FFT_PRECISION_INSTANCE(SPixelComplexF32)
TQ_EN_FFT_PRECISION_INSTANCE(SPixelComplexF64)
#undef TQ_EN_FFT_PRECISION_INSTANCE

#undef TQ_EN_FFT_SCOPE

}  // namespace tq_en_fft
