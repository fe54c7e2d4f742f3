// The painters of every pixel record, compiled once, and the RGB-to-HSI rule of their HSI fill.
#include "acc_image2d_painter.h"

#include <algorithm>
#include <cmath>

namespace tqacc {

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

#define TQACC_INSTANTIATE_PAINTER(T, C) template class CPainter<T, C, uint64_t>;
TQACC_PAINTER_INSTANCES(TQACC_INSTANTIATE_PAINTER)
#undef TQACC_INSTANTIATE_PAINTER

}  // namespace tqacc
