#pragma once
// tqacc::Pixel2uint8: one pixel as an 8-bit grey pixel, stretched between statistics of the
// whole image ("Avg", "StdDev", "Min", "Max" of a property set).
#include "acc_pixel_intensity.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

// The four statistics of a stretch, read once for a whole-image loop; a key that is missing
// or not a float reads as NaN.
struct SStretchStats {
  float fAvg, fStdDev, fMin, fMax;
  TQACC_API static SStretchStats FromProperties(const tqcore::CProperties& properties);
};

namespace detail {
// lo is the larger of Min and Avg - StdDev, hi the smaller of Max and Avg + 3 StdDev; v at or
// below lo gives 0, at or above hi 255, else (255 / (hi - lo)) (v - lo) truncated. A NaN
// never decides a test, and a NaN result gives 0.
inline uint8_t Stretch(float v, const SStretchStats& s) {
  const float below = s.fAvg - s.fStdDev;
  const float above = s.fStdDev * 3.0f + s.fAvg;
  const float lo = std::isnan(s.fMin) ? below : (below > s.fMin ? below : s.fMin);
  const float hi = std::isnan(s.fMax) ? above : (s.fMax > above ? above : s.fMax);
  if (v <= lo) return 0;
  if (v >= hi) return 255;
  const float r = (255.0f / (hi - lo)) * (v - lo);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255 : static_cast<uint8_t>(r);
}
}  // namespace detail

// GRAY8 passes unchanged; complex records stretch their magnitude, the others their value.
template <typename Out, typename In>
inline Out Pixel2uint8(const In& p, const SStretchStats& stats) {
  static_assert(std::is_same_v<Out, SPixelGray8>, "SPixelGray8 only");
  if constexpr (std::is_same_v<In, SPixelGray8>) return p;
  else return Out{detail::Stretch(PixelIntensity(p), stats)};
}
// Reads the statistics on every call; whole-image loops use the overload above.
template <typename Out, typename In>
inline Out Pixel2uint8(const In& p, const tqcore::CProperties& properties) {
  if constexpr (std::is_same_v<In, SPixelGray8>) return p;
  else return Pixel2uint8<Out, In>(p, SStretchStats::FromProperties(properties));
}

#define TQACC_PIXEL2UINT8_RECORDS(X, kw)                                                     \
  X(kw, SPixelGray8) X(kw, SPixelGray16) X(kw, SPixelF32) X(kw, SPixelF64) X(kw, SPixelComplexF32) \
  X(kw, SPixelComplexF64)
#define TQACC_PIXEL2UINT8_INSTANCE(kw, In)                                                           \
  kw template TQACC_API SPixelGray8 Pixel2uint8<SPixelGray8, In>(const In&, const SStretchStats&);   \
  kw template TQACC_API SPixelGray8 Pixel2uint8<SPixelGray8, In>(const In&, const tqcore::CProperties&);
TQACC_PIXEL2UINT8_RECORDS(TQACC_PIXEL2UINT8_INSTANCE, extern)

}  // namespace tqacc
