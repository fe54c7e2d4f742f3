// The painters of the colour and grey pixel records (the real and complex records are compiled
// in acc_image2d_painter_real.cpp and _complex.cpp), the glyph table, the HSI rules of the HSI
// fill and operators, and the conversion of drawImage's sources.
#include "acc_image2d_painter.h"

#include <algorithm>
#include <cmath>

#include "acc_image2d_utility.h"

namespace tqacc {

// Generated at build time from a console font (acc/gen/font8x8_from_psf.py).
const unsigned char gFont8x8Basic[128][8] = {
#include "acc_font8x8_basic.inc"
};

namespace detail {
tqcore::CExpected<CImage2D> PainterConverted(const CImage2D& image, PixelType type) {
  return CImage2DUtility::From(image, type);
}
}  // namespace detail

namespace {
// A field from a double: truncated toward zero, NaN and out-of-range values 0, low bits kept.
uint32_t Field(double v, uint32_t mask) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & mask;
}
}  // namespace

SPixelHSI PixelToHSI(uint8_t red, uint8_t green, uint8_t blue) {
  const double R = red, G = green, B = blue;
  const double sum = (G + R) + B;
  const double r = R / sum, g = G / sum, b = B / sum;
  const double num = ((r - b) + (r - g)) * 0.5;
  const double den = std::sqrt((g - b) * (r - b) + (r - g) * (r - g));
  const double theta = std::acos(num / den);
  const double H = (g >= b) ? theta : 6.283185307179586 - theta;
  SPixelHSI out{};
  out.u4H = Field(((H * 180.0) / 3.141592653589793) * 10.0, 0xFFF);
  out.u4S = Field((1.0 - std::min({r, g, b}) * 3.0) * 100.0, 0x7F);
  out.u4I = Field((sum / 765.0) * 255.0, 0xFF);
  out.u4Spare = 0;
  return out;
}

SPixelHSI PixelToHSI(const SPixelRGB24& p) { return PixelToHSI(p.btR, p.btG, p.btB); }
SPixelHSI PixelToHSI(const SPixelBGR24& p) { return PixelToHSI(p.btR, p.btG, p.btB); }
SPixelHSI PixelToHSI(const SPixelRGBA& p) { return PixelToHSI(p.px.com.btR, p.px.com.btG, p.px.com.btB); }
SPixelHSI PixelToHSI(const SPixelABGR& p) { return PixelToHSI(p.px.com.btR, p.px.com.btG, p.px.com.btB); }

SPixelRGB24 PixelFromHSI(const SPixelHSI& hsi, double intensityOffset) {
  const double H = ((hsi.u4H / 10.0) * 3.141592653589793) / 180.0;
  const double S = hsi.u4S / 100.0;
  const double I = (hsi.u4I + intensityOffset) / 255.0;
  const double m = (1.0 - S) * I;
  auto k = [&](double h) { return ((std::cos(h) * S) / std::cos(1.0471975511965976 - h) + 1.0) * I; };
  double R = 0.0, G = 0.0, B = 0.0;
  if (H < 2.0943951023931953) {
    R = k(H);
    B = m;
    G = I * 3.0 - (R + m);
  } else if (H < 4.1887902047863905) {
    G = k(H - 2.0943951023931953);
    R = m;
    B = I * 3.0 - (G + m);
  } else if (H < 6.283185307179586) {
    B = k(H - 4.1887902047863905);
    G = m;
    R = I * 3.0 - (B + m);
  }
  SPixelRGB24 out{};
  out.btR = static_cast<uint8_t>(Field(R * 255.0, 0xFF));
  out.btG = static_cast<uint8_t>(Field(G * 255.0, 0xFF));
  out.btB = static_cast<uint8_t>(Field(B * 255.0, 0xFF));
  return out;
}

#define TQACC_INSTANTIATE_PAINTER(T, C) template class CPainter<T, C, uint64_t>;
TQACC_PAINTER_INSTANCES_COLOUR(TQACC_INSTANTIATE_PAINTER)
#undef TQACC_INSTANTIATE_PAINTER

}  // namespace tqacc
