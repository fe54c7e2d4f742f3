// Circular shift: the row's registrar and remover and its callable. A zero shift is a plain
// copy; any other shift goes through the dispatcher of en_image2d_image_tool.
#include "acc_image2d_utility.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_pixel_mover.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_circular_shift");

namespace tq_en_image2d {

tqcore::CExpected<bool> circularShift(const CImage2D& input, CImage2D& output, const tqmath::Vec<int64_t, 2>& shift);

namespace {
tqcore::CExpected<bool> CircularShift(const CImage2D& input, CImage2D& output, const tqmath::Vec<int64_t, 2>& shift) {
  TQ_TRACE_SCOPE("tq_en_image2d::CircularShift");
  if (0 != shift.at(0) || 0 != shift.at(1)) return circularShift(input, output, shift);
  // The copy would create a NIL output from the input's description: two NIL images have none.
  if (output.isNIL() ? input.isNIL() : output.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  // Overlapping rows would be copied over each other.
  if (SharePixels(input, output)) return TQ_ERROR("Input and output images share pixels");
  auto copied = tqacc::CImage2DUtility::PixelCopy(output, input);
  if (copied.isError()) return copied.error();
  return true;
}
}  // namespace

TQ_EN_IMAGE2D_ROW(circular_shift, Row("IMAGE2D::CIRCULAR_SHIFT", &CircularShift))

}  // namespace tq_en_image2d
