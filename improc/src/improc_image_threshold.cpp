// Replacing a range of values and binarising a REAL32 image.
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_threshold");

tqcore::CExpected<tqacc::CImage2D> ImageSetValue(const tqacc::CImage2D& in, float lo, float hi, float value) {
  TQ_TRACE_SCOPE("ImageSetValue");
  tqcore::CConsole::GetInstance().pout("%s (%zux%zu THRESHOLD %f,%f <- %f)\n", "ImageSetValue", in.widthInPixel(),
                                       in.heightInPixel(), static_cast<double>(lo), static_cast<double>(hi),
                                       static_cast<double>(value));
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input must be REAL32");
  return tqimproc::detail::MapReal32(in, true, ___ct,
                                     [lo, hi, value](float v) { return (lo <= v && v <= hi) ? value : v; });
}

tqcore::CExpected<tqacc::CImage2D> ImageThreshold(const tqacc::CImage2D& in, float t) {
  TQ_TRACE_SCOPE("ImageThreshold");
  tqcore::CConsole::GetInstance().pout("%s (%zux%zu THRESHOLD %f)\n", "ImageThreshold", in.widthInPixel(),
                                       in.heightInPixel(), static_cast<double>(t));
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input must be REAL32");
  return tqimproc::detail::MapReal32(in, true, ___ct, [t](float v) { return (t >= v) ? 0.0f : 1.0f; });
}
