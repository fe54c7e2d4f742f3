// The dispatchers of the element-wise operators: the module keeps its place in the plug-in's load order (its trace module record).
#include "en_image2d_computation.h"
#include "en_image2d_pixel_mover.h"

TQ_TRACE_MODULE("en_image2d_image_tool");

namespace tq_en_image2d {

tqcore::CExpected<bool> circularShift(const CImage2D& input, CImage2D& output, const tqmath::Vec<int64_t, 2>& shift) {
  TQ_TRACE_SCOPE("tq_en_image2d::circularShift");
  return CircShiftByType(___ct, input, output, shift);
}

tqcore::CExpected<bool> diffImages(const CImage2D& in1, const CImage2D& in2, CImage2D& out) {
  TQ_TRACE_SCOPE("tq_en_image2d::diffImages");
  return DiffImagesByType(___ct, in1, in2, out);
}

}  // namespace tq_en_image2d
