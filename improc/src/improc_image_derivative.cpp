// Gradient magnitude of a REAL32 image with a 3x3 Sobel stencil.
#include <cmath>
#include <cstring>

#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_derivative");

namespace {

using tqacc::SPixelF32;

// Copies columns [x0, width) of one input line into the output line.
tqcore::CExpected<bool> CopyLine(tqacc::CImage2DPixelReader<SPixelF32>& reader,
                                 tqacc::CImage2DPixelWriter<SPixelF32>& writer, uint64_t y, uint64_t x0,
                                 uint64_t width) {
  auto expIn = reader.scanlineAt(0, y);
  if (expIn.isError()) return expIn.error();
  auto expOut = writer.scanlineAt(0, y);
  if (expOut.isError()) return expOut.error();
  std::memcpy(expOut.get() + x0, expIn.get() + x0, (width - x0) * sizeof(SPixelF32));
  return true;
}

// The gradient of in written into out (created like the input when NIL). The magnitude of the
// stencil centred on (x + 1, j + 1) lands at (x, j); the last four columns and lines are
// copies of the input. An input narrower or lower than 4 holds no gradient pixel that the
// copies would not overwrite: its output is a copy.
tqcore::CExpected<bool> ImageDerivative(const tqacc::CImage2D& in, tqacc::CImage2D& out) {
  TQ_TRACE_MODULE("improc_image");
  TQ_TRACE_SCOPE("ImageDerivative");
  auto prepared = tqimproc::detail::PrepareReal32Pair(in, out, ___ct);
  if (prepared.isError()) return prepared.error();

  const uint64_t w = in.widthInPixel(), h = in.heightInPixel();
  tqacc::CImage2DPixelReader<SPixelF32> reader(in);
  tqacc::CImage2DPixelWriter<SPixelF32> writer(out);
  if (w < 4 || h < 4) {
    for (uint64_t y = 0; y < h; ++y) {
      auto copied = CopyLine(reader, writer, y, 0, w);
      if (copied.isError()) return copied.error();
    }
    return true;
  }
  for (uint64_t j = 0; j + 3 < h; ++j) {
    const SPixelF32* rows[3];
    for (uint64_t b = 0; b < 3; ++b) {
      auto exp = reader.scanlineAt(0, j + b);
      if (exp.isError()) return exp.error();
      rows[b] = exp.get();
    }
    auto expOut = writer.scanlineAt(0, j);
    if (expOut.isError()) return expOut.error();
    SPixelF32* pOut = expOut.get();
    for (uint64_t x = 0; x + 3 < w; ++x) {
      const auto p = [&rows, x](uint64_t a, uint64_t b) { return static_cast<double>(rows[b][x + a].f4Px); };
      const float gx = static_cast<float>((-1.0 * p(0, 0) - 2.0 * p(0, 1) - p(0, 2) + p(2, 0) + 2.0 * p(2, 1) + p(2, 2)) *
                                          0.125);
      const float gy = static_cast<float>((2.0 * p(1, 0) + (p(0, 0) - p(0, 2)) - 2.0 * p(1, 2) + p(2, 0) - p(2, 2)) *
                                          0.125);
      pOut[x].f4Px = std::sqrt(gy * gy + gx * gx);
    }
    std::memcpy(pOut + (w - 4), rows[0] + (w - 4), 4 * sizeof(SPixelF32));
  }
  for (uint64_t y = h - 4; y < h; ++y) {
    auto copied = CopyLine(reader, writer, y, 0, w);
    if (copied.isError()) return copied.error();
  }
  return true;
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImageDerivative(const tqacc::CImage2D& in) {
  TQ_TRACE_SCOPE("ImageDerivative");
  tqcore::CConsole::GetInstance().pout("%s %zux%zu-%s \n", "ImageDerivative", in.widthInPixel(), in.heightInPixel(),
                                       tqimproc::detail::TypeName(in));
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input not REAL32");
  tqacc::CImage2D out;
  auto done = ImageDerivative(in, out);
  if (done.isError()) return done.error();
  return out;
}
