// The 13 x 13 window filter and the low-pass filter built on it.
#include <vector>

#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_lowpassfilter");

namespace {

constexpr uint64_t kHALF = 6;
constexpr uint64_t kWINDOW = 2 * kHALF + 1;

}  // namespace

// Every output pixel is the mean of the 13 x 13 window of input values centred on it, positions
// outside the image counting as 0 (the window sum divided by 169). The weight list is not read.
// A NIL output is created in memory like the input. Library-internal.
tqcore::CExpected<bool> ImageConvolve(const tqacc::CImage2D& in, tqacc::CImage2D& out, const std::vector<float>&) {
  TQ_TRACE_MODULE("improc_image");
  TQ_TRACE_SCOPE("ImageConvolve");
  auto prepared = tqimproc::detail::PrepareReal32Pair(in, out, ___ct);
  if (prepared.isError()) return prepared.error();
  if (in.isSubImage()) return TQ_ERROR("Cannot be applied on subimage");
  const uint64_t width = in.widthInPixel(), height = in.heightInPixel();
  tqcore::CConsole::GetInstance().pout("  %zux%zu Win=%zux%zu IWxIH=%zux%zu\n", width, height, kWINDOW, kWINDOW, width,
                                       height);
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(in);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(out);
  std::vector<const tqacc::SPixelF32*> rows(height);
  for (uint64_t y = 0; y < height; ++y) {
    auto exp = reader.scanlineAt(0, y);
    if (exp.isError()) return exp.error();
    rows[y] = exp.get();
  }
  // Column sums of the window's lines, with kHALF zero columns on either side, then the sums
  // of kWINDOW neighbouring column sums; both in double precision.
  std::vector<double> columns(width + 2 * kHALF), sums(width);
  for (uint64_t y = 0; y < height; ++y) {
    auto expOut = writer.scanlineAt(0, y);
    if (expOut.isError()) return expOut.error();
    tqacc::SPixelF32* pOut = expOut.get();
    std::fill(columns.begin(), columns.end(), 0.0);
    const uint64_t first = y >= kHALF ? y - kHALF : 0;
    const uint64_t last = y + kHALF < height ? y + kHALF : height - 1;
    double* pColumns = columns.data() + kHALF;
    for (uint64_t r = first; r <= last; ++r) {
      const tqacc::SPixelF32* pRow = rows[r];
      for (uint64_t x = 0; x < width; ++x) pColumns[x] += pRow[x].f4Px;
    }
    std::fill(sums.begin(), sums.end(), 0.0);
    for (uint64_t k = 0; k < kWINDOW; ++k) {
      const double* pShifted = columns.data() + k;
      for (uint64_t x = 0; x < width; ++x) sums[x] += pShifted[x];
    }
    for (uint64_t x = 0; x < width; ++x) pOut[x].f4Px = static_cast<float>(sums[x] / double(kWINDOW * kWINDOW));
  }
  return true;
}

tqcore::CExpected<tqacc::CImage2D> ImageLowPassFilter(const tqacc::CImage2D& in) {
  TQ_TRACE_SCOPE("ImageLowPassFilter");
  tqcore::CConsole::GetInstance().pout("%s %zux%zu-%s \n", "ImageLowPassFilter", in.widthInPixel(), in.heightInPixel(),
                                       tqimproc::detail::TypeName(in));
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input not REAL32");
  tqacc::CImage2D out;
  auto done = ImageConvolve(in, out, std::vector<float>());
  if (done.isError()) return done.error();
  return out;
}
