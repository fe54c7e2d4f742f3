// Linear remapping of the values of a REAL32 image.
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_remap");

tqcore::CExpected<tqacc::CImage2D> ImageRemapValue(const tqacc::CImage2D& in, float a, float b, float c) {
  TQ_TRACE_SCOPE("ImageRemapValue");
  tqcore::CConsole::GetInstance().pout("%s %zux%zu-%s \n", "ImageRemapValue", in.widthInPixel(), in.heightInPixel(),
                                       tqimproc::detail::TypeName(in));
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input must be REAL32");
  // Two products and a difference, not (v - a) x k: callers' results depend on this rounding.
  const float k = c / (b - a);
  return tqimproc::detail::MapReal32(in, false, ___ct, [k, a](float v) { return k * v - k * a; });
}
