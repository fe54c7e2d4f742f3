#include "acc_image3d.h"

#include <cstring>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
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

tqcore::CProperties& CImage3D::properties() {
  if (nullptr == m_pData) m_pData = std::make_shared<SData>();
  return m_pData->properties;
}

tqcore::CExpected<CImage3D> CImage3D::CreateFromLayeredImage2D(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::CreateFromLayeredImage2D");
  CImage2D::Info info;
  auto expLayers = ExamineLayeredImage2D(image, info);
  if (expLayers.isError()) return expLayers.error();
  const uint32_t layers = expLayers.get();
  const PixelType layerType = PixelTypeForLYN(info.type);
  const uint64_t sample = PixelSize(layerType, 1);
  const uint64_t pixel = uint64_t(layers) * sample;
  CImage3D stack;
  stack.m_pData = std::make_shared<SData>();
  const CImage2DReader reader(image);
  for (uint32_t l = 0; l < layers; ++l) {
    CImage2D::Info li{};
    li.szWidthInPixel = info.szWidthInPixel;
    li.szHeightInPixel = info.szHeightInPixel;
    li.type = layerType;
    auto expLayer = CImage2DCreator::CreateInRAM(li, ___ct, __LINE__);
    if (expLayer.isError()) return expLayer.error();
    CImage2D layer = expLayer.get();
    CImage2DWriter writer(layer);
    // The layers of a pixel lie one after another (pixel-interleaved).
    for (uint64_t y = 0; y < info.szHeightInPixel; ++y) {
      const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
      unsigned char* pOut = writer.unsafeScanlineAt(0, y);
      if (nullptr == pIn || nullptr == pOut) return TQ_ERROR("Scanline is NULL");
      for (uint64_t x = 0; x < info.szWidthInPixel; ++x)
        std::memcpy(pOut + x * sample, pIn + x * pixel + l * sample, sample);
    }
    stack.m_pData->layers.push_back(layer);
  }
  return stack;
}

}  // namespace tqacc
