// Bilinear enlargement of square GRAY16 images into REAL32 images.
#include <cmath>
#include <vector>

#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_upscale");

namespace {

// ceil(width x s) in single precision; 0 when it does not fit a 32-bit side.
uint64_t SideFor(uint64_t width, float s) {
  const float side = std::ceil(static_cast<float>(width) * s);
  if (!(side <= 4294967295.0f)) return 0;
  return static_cast<uint64_t>(side);
}

bool ScaleIsUsable(float s) { return s >= 1.0f && std::isfinite(s); }

// Sample index floor(i / s), held inside a side of n samples.
uint64_t SampleBelow(uint64_t i, float s, uint64_t n) {
  const auto k = static_cast<uint64_t>(std::floor(static_cast<float>(i) / s));
  return k < n ? k : n - 1;
}

// Weights of one axis: distances of the output position from the two samples scaled to the
// output grid, and their span; a single sample (the last one) weighs 1.
struct SAxis {
  double d1, d2;  // position - lower sample, upper sample - position
  float span;
};
SAxis AxisFor(uint64_t i, uint64_t k1, uint64_t k2, float s) {
  if (k1 == k2) return SAxis{0.0, 1.0, 1.0f};
  const float pos = static_cast<float>(i);
  const float k1s = static_cast<float>(k1) * s;
  const float k2s = static_cast<float>(k2) * s;
  return SAxis{static_cast<double>(pos) - static_cast<double>(k1s), static_cast<double>(k2s) - static_cast<double>(pos),
               k2s - k1s};
}

// Writes every line of out from in (both checked by the caller).
tqcore::CExpected<bool> UpscaleLines(const tqacc::CImage2D& in, tqacc::CImage2D& out, float s) {
  const uint64_t inW = in.widthInPixel(), inH = in.heightInPixel();
  const uint64_t outW = out.widthInPixel(), outH = out.heightInPixel();
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(out);
  tqacc::CImage2DPixelReader<tqacc::SPixelGray16> reader(in);
  // The samples and weights of a column are the same on every line: worked out once per call.
  struct SColumn {
    uint64_t x1, x2;
    SAxis axis;
  };
  std::vector<SColumn> columns(outW);
  for (uint64_t i = 0; i < outW; ++i) {
    const uint64_t x1 = SampleBelow(i, s, inW);
    const uint64_t x2 = (x1 + 1 < inW) ? x1 + 1 : x1;
    columns[i] = SColumn{x1, x2, AxisFor(i, x1, x2, s)};
  }
  for (uint64_t y = 0; y < outH; ++y) {
    const uint64_t y1 = SampleBelow(y, s, inH);
    const uint64_t y2 = (y1 + 1 < inH) ? y1 + 1 : y1;
    auto expOut = writer.scanlineAt(0, y);
    if (expOut.isError()) return expOut.error();
    auto expI1 = reader.scanlineAt(0, y1);
    if (expI1.isError()) return expI1.error();
    auto expI2 = reader.scanlineAt(0, y2);
    if (expI2.isError()) return expI2.error();
    tqacc::SPixelF32* pOut = expOut.get();
    const tqacc::SPixelGray16* pI1 = expI1.get();
    const tqacc::SPixelGray16* pI2 = expI2.get();
    const double yDiv = static_cast<double>(static_cast<float>(y) / s);
    if (nullptr == pI1) {
      tqcore::CConsole::GetInstance().pout("p_i1 NULL @ Y=%8zu Y1=%zu (%f) Y2=%zu)\n", y, y1, yDiv, y2);
      continue;
    }
    if (nullptr == pI2) {
      tqcore::CConsole::GetInstance().pout("p_i2 NULL @ Y=%8zu Y1=%zu (%f) Y2=%zu)\n", y, y1, yDiv, y2);
      continue;
    }
    const SAxis ay = AxisFor(y, y1, y2, s);
    for (uint64_t i = 0; i < outW; ++i) {
      const uint64_t x1 = columns[i].x1, x2 = columns[i].x2;
      const SAxis& ax = columns[i].axis;
      const double f11 = pI1[x1].u2Px, f21 = pI1[x2].u2Px, f12 = pI2[x1].u2Px, f22 = pI2[x2].u2Px;
      const double reciprocal = 1.0 / static_cast<double>(ax.span * ay.span);
      double sum = f21 * ax.d1 * ay.d2;
      sum += f11 * ax.d2 * ay.d2;
      sum += f12 * ax.d2 * ay.d1;
      sum += f22 * ax.d1 * ay.d1;
      pOut[i].f4Px = static_cast<float>(reciprocal * sum);
    }
  }
  return true;
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImageUpscale(const tqacc::CImage2D& in, float s) {
  TQ_TRACE_SCOPE("ImageUpscale");
  tqcore::CConsole::GetInstance().pout("%s (%zux%zu-%s SCALING %f)\n", "ImageUpscale", in.widthInPixel(),
                                       in.heightInPixel(), tqimproc::detail::TypeName(in), static_cast<double>(s));
  if (in.widthInPixel() != in.heightInPixel()) return TQ_ERROR("Only square image");
  if (tqacc::GRAY16 != in.info().type) return TQ_ERROR("Only GRAY16 input supported");
  if (!ScaleIsUsable(s)) return TQ_ERROR("Invalid scaling (must be >= 1)");
  if (1.0f == s) return tqacc::CImage2D(in);
  const uint64_t side = SideFor(in.widthInPixel(), s);
  if (0 == side) return TQ_ERROR("Output size out of range");
  auto created = tqimproc::detail::NewImage(side, side, tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  auto done = UpscaleLines(in, out, s);
  if (done.isError()) return done.error();
  return out;
}

tqcore::CExpected<bool> ImageUpscaleOut(const tqacc::CImage2D& in, tqacc::CImage2D& out, float s) {
  TQ_TRACE_SCOPE("ImageUpscaleOut");
  tqcore::CConsole::GetInstance().pout("%s (%zux%zu-%s SCALING %f)\n", "ImageUpscaleOut", in.widthInPixel(),
                                       in.heightInPixel(), tqimproc::detail::TypeName(in), static_cast<double>(s));
  if (in.widthInPixel() != in.heightInPixel()) return TQ_ERROR("Only square image");
  if (tqacc::GRAY16 != in.info().type) return TQ_ERROR("Only GRAY16 input supported");
  if (tqacc::REAL32 != out.info().type || out.isNIL()) return TQ_ERROR("Only REAL32 output supported");
  if (!ScaleIsUsable(s)) return TQ_ERROR("Invalid scaling (must be > 1)");
  if (1.0f == s) return TQ_ERROR("1 not allowed");
  const uint64_t side = SideFor(in.widthInPixel(), s);
  if (0 == side) return TQ_ERROR("Output size out of range");
  tqcore::CConsole::GetInstance().pout("Expected output width %zu (out width is %zu)\n", side, out.widthInPixel());
  if (out.widthInPixel() != side) return TQ_ERROR("Invalid output width");
  if (out.heightInPixel() != side) return TQ_ERROR("Invalid output height");
  if (out.isReadOnly()) return TQ_ERROR("Output is read-only");
  return UpscaleLines(in, out, s);
}
