#pragma once
// tqacc::PixelQuery describes one pixel (value, imaginary part, flags, packed colour and
// intensity) for display under the cursor, comparisons and statistics; tqacc::FromAnyPixel
// reads one pixel of any type from raw bytes.
#include "acc_pixel_intensity.h"

namespace tqacc {

namespace detail {
// Fills every field of out but f8Imag, which only complex records write (the extended query
// leaves it alone for the others); returns the imaginary part to store.
template <typename P>
inline double QueryInto(const P& p, SPixelQueryOut& out) {
  using C = Components<P>;
  const float intensity = PixelIntensity(p);
  double imag = 0.0;
  uint32_t notFinite = 0;
  uint8_t colour[4] = {0, 0, 0, 0};
  if constexpr (kIsColour<P>) {
    out.f8Value = intensity;
    for (int i = 0; i < C::kN; ++i) colour[i] = static_cast<uint8_t>(C::Get(p, i));
  } else if constexpr (kIsComplex<P>) {
    out.f8Value = static_cast<double>(C::Get(p, 0));
    imag = static_cast<double>(C::Get(p, 1));
    if constexpr (C::kKind == EKind::kFLOAT) notFinite = !std::isfinite(out.f8Value) || !std::isfinite(imag);
  } else {
    out.f8Value = static_cast<double>(C::Get(p, 0));
    if constexpr (std::is_same_v<P, SPixelGray8>) colour[0] = colour[1] = colour[2] = p.btPx;
    if constexpr (C::kKind == EKind::kFLOAT) notFinite = !std::isfinite(out.f8Value);
  }
  out.u4Complex = kIsComplex<P> ? 1u : 0u;
  out.u4NotFinite = notFinite;
  out.u4Reserved = 0;
  out.btR = colour[0], out.btG = colour[1], out.btB = colour[2], out.btA = colour[3];
  out.f8Intensity = intensity;
  return imag;
}
}  // namespace detail

template <typename P>
inline SPixelQueryOut PixelQuery(P p) {
  SPixelQueryOut out;
  out.f8Imag = detail::QueryInto(p, out);
  return out;
}

// (real, imaginary) of one pixel of type read from data; word receives the stored 32-bit word
// of RGBA and ABGR pixels and the value of GRAY8 and GRAY16 pixels, and is left alone
// otherwise. Types without a scalar reading (colour, layered, HSI, unknown) give (0, 0).
TQACC_API SPixelComplexF64 FromAnyPixel(PixelType type, const uint8_t* data, uint32_t& word);

#define TQACC_PIXEL_QUERY_INSTANCE(kw, P) kw template TQACC_API SPixelQueryOut PixelQuery<P>(P);
TQACC_ARITH_RECORDS(TQACC_PIXEL_QUERY_INSTANCE, extern)

}  // namespace tqacc
