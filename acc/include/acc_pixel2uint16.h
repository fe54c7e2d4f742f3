#pragma once
// tqacc::Pixel2uint16: one pixel as an unsigned 16-bit pixel (complex stays complex).
#include "acc_pixel_components.h"

namespace tqacc {

namespace detail {
// Truncated toward zero to a signed 32-bit integer of which the low 16 bits are kept; NaN and
// values outside the signed 32-bit range give 0 (no undefined conversion).
inline uint16_t FloatToU16Bits(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}
template <typename T>
inline uint16_t ToU16Bits(T v) {
  if constexpr (std::is_floating_point_v<T>) return FloatToU16Bits(static_cast<double>(v));
  else return static_cast<uint16_t>(v);
}
}  // namespace detail

// Complex In gives SPixelComplexU16 (each part reduced to its low 16 bits); colour records
// give trunc(luminance * 65535), grey 8-bit its value, floats their truncated low 16 bits.
template <typename Out, typename In>
inline Out Pixel2uint16(const In& p) {
  using C = detail::Components<In>;
  if constexpr (std::is_same_v<Out, SPixelComplexU16>) {
    static_assert(detail::kIsComplex<In>, "complex input only");
    return Out{{detail::ToU16Bits(C::Get(p, 0)), detail::ToU16Bits(C::Get(p, 1))}};
  } else {
    static_assert(std::is_same_v<Out, SPixelGray16>, "SPixelComplexU16 or SPixelGray16");
    if constexpr (detail::kIsColour<In>) {
      const float scaled = detail::LuminanceOf(p) * 65535.0f;
      return Out{static_cast<uint16_t>(scaled >= 65535.0f ? 65535.0f : scaled)};
    } else {
      return Out{detail::ToU16Bits(C::Get(p, 0))};
    }
  }
}

#define TQACC_PIXEL2UINT16_INSTANCES(kw)                                                     \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexU16&); \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexF32&); \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexF64&); \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexI16&); \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexI32&); \
  kw template TQACC_API SPixelComplexU16 Pixel2uint16<SPixelComplexU16>(const SPixelComplexU32&); \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelGray16&);             \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelGray8&);              \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelF32&);                \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelF64&);                \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelRGB16&);              \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelRGB24&);              \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelBGR24&);              \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelRGBA&);               \
  kw template TQACC_API SPixelGray16 Pixel2uint16<SPixelGray16>(const SPixelABGR&);
TQACC_PIXEL2UINT16_INSTANCES(extern)

}  // namespace tqacc
