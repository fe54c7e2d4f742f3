// The left-right flip: the row's registrar and remover and its callable, which picks the mover's
// instance by the input's pixel type.
#include "en_image2d_fastlets.h"
#include "en_image2d_pixel_mover.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_fliplr");

namespace tq_en_image2d {

namespace {
tqcore::CExpected<uint64_t> FlipLR(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_image2d::FlipLR");
  return FlipByType(EFlip::kLEFT_RIGHT, ___ct, input, output);
}
}  // namespace

TQ_EN_IMAGE2D_ROW(fliplr, Row("IMAGE2D::FLIP_LR", &FlipLR))

}  // namespace tq_en_image2d
