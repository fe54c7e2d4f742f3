// Centring a REAL32 image on its average, with or without division by its value range.
#include <vector>

#include "acc_image2d_histogram.h"
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_normalize");

namespace {

// fn(v, minimum, maximum, average) of every pixel, the statistics from the image's histogram.
template <typename Fn>
tqcore::CExpected<tqacc::CImage2D> Centre(const char* name, const tqacc::CImage2D& in, const tqcore::CCoreTrace& ___ct,
                                          Fn fn) {
  tqcore::CConsole::GetInstance().pout("%s %zux%zu-%s \n", name, in.widthInPixel(), in.heightInPixel(),
                                       tqimproc::detail::TypeName(in));
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input must be REAL32");
  tqacc::CImage2DHistogram histogram;
  std::vector<tqcore::CHeapBuffer> tables;
  auto stats = histogram(in, tables, tqcore::CProperties());
  if (stats.isError()) return stats.error();
  const float minimum = histogram.fMin, maximum = histogram.fMax, average = histogram.fAvg;
  return tqimproc::detail::MapReal32(in, false, ___ct,
                                     [&](float v) { return fn(v, minimum, maximum, average); });
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImageNormalize(const tqacc::CImage2D& in) {
  TQ_TRACE_SCOPE("ImageNormalize");
  return Centre("ImageNormalize", in, ___ct, [](float v, float minimum, float maximum, float average) {
    const float range = maximum - minimum;
    // A constant image has no range to divide by: it normalises to zeros.
    if (0.0f == range) return 0.0f;
    return (v - average) / range;
  });
}

tqcore::CExpected<tqacc::CImage2D> ImageSubtractAverage(const tqacc::CImage2D& in) {
  TQ_TRACE_SCOPE("ImageSubtractAverage");
  return Centre("ImageSubtractAverage", in, ___ct, [](float v, float, float, float average) { return v - average; });
}
