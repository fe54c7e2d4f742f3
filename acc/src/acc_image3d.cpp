#include "acc_image3d.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_image3d");

namespace tqacc {

tqcore::CExpected<uint32_t> CImage3D::ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& info) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::ExamineLayeredImage2D");
  if (image.isNIL()) return TQ_ERROR("Image is NIL");
  info = image.info();
  const uint64_t sample = PixelSize(PixelTypeForLYN(info.type), 1);
  if (info.type < LYNU08 || info.type > LYNF32 || 0 == sample) return TQ_ERROR("Not a layered image");
  const uint64_t layers = info.uDepthInBytes / sample;
  if (0 == layers) return TQ_ERROR("Image has no layers");
  return static_cast<uint32_t>(layers);
}

}  // namespace tqacc
