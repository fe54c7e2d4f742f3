#pragma once
// tqacc::Pixel2float32: one pixel as a 32-bit float pixel (complex stays complex).
#include "acc_pixel_components.h"

namespace tqacc {

// Out is SPixelComplexF32 for complex In, SPixelF32 otherwise (colour records give their
// luminance, 0 to 1; grey records their value unscaled).
template <typename Out, typename In>
inline Out Pixel2float32(const In& p) {
  using C = detail::Components<In>;
  if constexpr (std::is_same_v<Out, SPixelComplexF32>) {
    static_assert(detail::kIsComplex<In>, "complex input only");
    return Out{{static_cast<float>(C::Get(p, 0)), static_cast<float>(C::Get(p, 1))}};
  } else {
    static_assert(std::is_same_v<Out, SPixelF32>, "SPixelComplexF32 or SPixelF32");
    if constexpr (detail::kIsColour<In>) return Out{detail::LuminanceOf(p)};
    else return Out{static_cast<float>(C::Get(p, 0))};
  }
}

#define TQACC_PIXEL2FLOAT32_INSTANCES(kw)                                                          \
  kw template TQACC_API SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexF32&); \
  kw template TQACC_API SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexI16&); \
  kw template TQACC_API SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexI32&); \
  kw template TQACC_API SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexU16&); \
  kw template TQACC_API SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexU32&); \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelF32&);                      \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelGray8&);                    \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelGray16&);                   \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelRGB16&);                    \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelRGB24&);                    \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelBGR24&);                    \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelRGBA&);                     \
  kw template TQACC_API SPixelF32 Pixel2float32<SPixelF32>(const SPixelABGR&);
TQACC_PIXEL2FLOAT32_INSTANCES(extern)
// The two instances from the 64-bit floating records serve the library itself only: made in
// its module, not exported, and not declared here, so other callers instantiate them.
#define TQACC_PIXEL2FLOAT32_INTERNAL_INSTANCES                                               \
  template SPixelComplexF32 Pixel2float32<SPixelComplexF32>(const SPixelComplexF64&);        \
  template SPixelF32 Pixel2float32<SPixelF32>(const SPixelF64&);

}  // namespace tqacc
