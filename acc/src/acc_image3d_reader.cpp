#include "acc_image3d_reader.h"

#include "acc_image2d_reader.h"
#include "acc_image3d_impl.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image3d_reader");

namespace tqacc {

tqcore::CExpected<const unsigned char*> CImage3DReader::scanlineAt(uint64_t x, uint64_t y, uint64_t z) const {
  TQ_TRACE_SCOPE("tqacc::CImage3DReader::scanlineAt");
  if (nullptr == m_pImage) return TQ_ERROR("NULL image pointer");
  if (0 == widthInPixel()) return TQ_ERROR("Image is NIL");
  if (z >= m_pImage->count()) return TQ_ERROR("Z overflow");
  CImage2DReader reader(m_pImage->imageAtLayer(z));
  return reader.scanlineAt(x, y);
}

#define VIEW CImage3DReader
#define VIEW_NAME "tqacc::CImage3DReader"
#define VIEW_2D const CImage2DReader
#define VIEW_PTR const unsigned char*
#define VIEW_CONST const
#define VIEW_LOOKUP checkedScanlineAt
#include "acc_image3d_view.inc"

}  // namespace tqacc
