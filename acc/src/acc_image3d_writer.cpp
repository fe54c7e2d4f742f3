#include "acc_image3d_writer.h"

#include "acc_image2d_writer.h"
#include "acc_image3d_impl.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image3d_writer");

namespace tqacc {

tqcore::CExpected<unsigned char*> CImage3DWriter::scanlineAt(uint64_t x, uint64_t y, uint64_t z) {
  TQ_TRACE_SCOPE("tqacc::CImage3DWriter::scanlineAt");
  if (nullptr == m_pImage) return TQ_ERROR("NULL image pointer");
  if (z >= m_pImage->count()) return TQ_ERROR("Z overflow");
  CImage2D layer = m_pImage->imageAtLayer(z);
  CImage2DWriter writer(layer);
  return writer.scanlineAt(x, y);
}

#define VIEW CImage3DWriter
#define VIEW_NAME "tqacc::CImage3DWriter"
#define VIEW_2D CImage2DWriter
#define VIEW_PTR unsigned char*
#define VIEW_CONST
#define VIEW_LOOKUP unsafeScanlineAt
#include "acc_image3d_view.inc"

unsigned char* CImage3DWriter::unsafeScanlineAt(const tqmath::Vec<uint64_t, 3>& p) {
  return unsafeScanlineAt(p.m_v[0], p.m_v[1], p.m_v[2]);
}

}  // namespace tqacc
