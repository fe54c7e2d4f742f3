#pragma once
// The reductions of the plug-in between the registry and the kernels (improc_statistics.h):
// the dispatchers over the image's pixel type, and the operation bodies that check the pixel
// type of their suffix or result type first. The pixel-type table is one type list
// (tqimproc::reduction::TScalarPixels); the result-type tables are the traits below.
#include <cstdint>

#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"

namespace tq_en_image2d {

using tqacc::CImage2D;
using tqacc::PixelType;

// ---- intensity and sum

// One value of the kernel's result type, which the pixel type decides (tqimproc::SumTypeOf).
union Ret {
  uint32_t u4;
  uint64_t u8;
  float f4;
  double f8;
};

tqcore::CExpected<Ret> imageIntensity(const CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                      uint64_t yEnd, bool skipNonFinite);
tqcore::CExpected<Ret> sumImage(const CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                uint64_t yEnd, bool skipNonFinite);
using SumDispatch = decltype(&sumImage);

// Per result-type suffix: the pixel types it accepts, its refusal, its member of Ret.
template <typename T>
struct SSuffix;
template <>
struct SSuffix<float> {
  static bool Accepts(PixelType t) { return tqacc::CPXI16 == t || tqacc::CPXU16 == t; }
  static constexpr const char* kREFUSAL = "Supported only CPXI16 or CPXU16 pixel types.";
  static float Of(const Ret& r) { return r.f4; }
};
template <>
struct SSuffix<double> {
  static bool Accepts(PixelType t) {
    return tqacc::REAL32 == t || tqacc::REAL64 == t || tqacc::CPXI32 == t || tqacc::CPXU32 == t ||
           tqacc::CPXF32 == t || tqacc::CPXF64 == t;
  }
  static constexpr const char* kREFUSAL =
      "Supported only REAL32, REAL64, CPXI32, CPXU32, CPXF32 or CPXF64 pixel types.";
  static double Of(const Ret& r) { return r.f8; }
};
template <>
struct SSuffix<uint32_t> {
  static bool Accepts(PixelType t) { return tqacc::GRAY8 == t; }
  static constexpr const char* kREFUSAL = "Supported only GRAY8 pixel type.";
  static uint32_t Of(const Ret& r) { return r.u4; }
};
template <>
struct SSuffix<uint64_t> {
  static bool Accepts(PixelType t) { return tqacc::GRAY16 == t; }
  static constexpr const char* kREFUSAL = "Supported only GRAY16 pixel type.";
  static uint64_t Of(const Ret& r) { return r.u8; }
};

// The body of IMAGE2D::IMAGE_<suffix> and IMAGE2D::SUM_<suffix>, in the operation's scope.
template <typename T>
tqcore::CExpected<T> SuffixBody(const tqcore::CCoreTrace& ___ct, SumDispatch dispatch, const CImage2D& image,
                                uint64_t xStart, uint64_t xEnd, uint64_t yStart, uint64_t yEnd, bool skipNonFinite) {
  if (!SSuffix<T>::Accepts(image.info().type)) return TQ_ERROR(SSuffix<T>::kREFUSAL);
  tqcore::CExpected<Ret> value = dispatch(image, xStart, xEnd, yStart, yEnd, skipNonFinite);
  if (value.isError()) return value.error();
  return SSuffix<T>::Of(value.get());
}

// ---- maximum and minimum

// Dispatchers over the ten pixel types for one result type T (unsigned char, unsigned short,
// float, double); any other pixel type gives "Unsupported pixel type.".
template <typename T>
tqcore::CExpected<bool> maxImage(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                 const uint64_t& yStart, const uint64_t& yEnd, T& maximum, tqcore::CBuffer& coordinates);
template <typename T>
tqcore::CExpected<bool> minImage(const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                 const uint64_t& yStart, const uint64_t& yEnd, T& minimum, tqcore::CBuffer& coordinates);

#define TQ_EN_IMAGE2D_EXTREME_TYPES(X, kw) X(kw, uint8_t) X(kw, uint16_t) X(kw, float) X(kw, double)
#define TQ_EN_IMAGE2D_MAX_INSTANCE(kw, T)                                                                         \
  kw template tqcore::CExpected<bool> maxImage<T>(const CImage2D&, const uint64_t&, const uint64_t&,              \
                                                  const uint64_t&, const uint64_t&, T&, tqcore::CBuffer&);
#define TQ_EN_IMAGE2D_MIN_INSTANCE(kw, T)                                                                         \
  kw template tqcore::CExpected<bool> minImage<T>(const CImage2D&, const uint64_t&, const uint64_t&,              \
                                                  const uint64_t&, const uint64_t&, T&, tqcore::CBuffer&);
TQ_EN_IMAGE2D_EXTREME_TYPES(TQ_EN_IMAGE2D_MAX_INSTANCE, extern)
TQ_EN_IMAGE2D_EXTREME_TYPES(TQ_EN_IMAGE2D_MIN_INSTANCE, extern)

enum class EExtremeOp { kMAX, kMIN };

// The body of IMAGE2D::MAX and IMAGE2D::MIN, in the operation's scope: the pixel type picks
// the result type (GRAY8 uint8, GRAY16 uint16, REAL32 and the complex types of up to 32-bit
// parts float32, REAL64 and CPXF64 float64), the extreme is stored as "value".
tqcore::CExpected<bool> ExtremeBody(const tqcore::CCoreTrace& ___ct, EExtremeOp op, const CImage2D& image,
                                    const uint64_t& xStart, const uint64_t& xEnd, const uint64_t& yStart,
                                    const uint64_t& yEnd, tqcore::CProperties& properties,
                                    tqcore::CBuffer& coordinates);

}  // namespace tq_en_image2d
