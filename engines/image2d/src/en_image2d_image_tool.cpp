// Helpers of the element-wise operators: the module keeps its place in the plug-in's load order (its trace module record).
#include "en_image2d_computation.h"

TQ_TRACE_MODULE("en_image2d_image_tool");

namespace tq_en_image2d {

tqcore::CExpected<bool> diffImages(const CImage2D& in1, const CImage2D& in2, CImage2D& out) {
  TQ_TRACE_SCOPE("tq_en_image2d::diffImages");
  return DiffImagesByType(___ct, in1, in2, out);
}

}  // namespace tq_en_image2d
