#pragma once
// tqacc::CImage3DReader: the read-only view of a band stack at pixel (x, y, z), x the column, y the row and z
// the layer. Every address is the one the 2-D reader of layer z gives for (x, y), with the rest
// of that row following it. The view holds only a pointer to the stack, which must outlive it;
// the shape is that of layer 0 (depth in bytes: one pixel across all layers).
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d_reader.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqacc {

class TQACC_API CImage3DReader {
 public:
  CImage3DReader() = default;
  explicit CImage3DReader(const CImage3D& image) : m_pImage(&image) {}
  CImage3DReader(const CImage3DReader& other) = default;
  CImage3DReader(CImage3DReader&& other) noexcept : m_pImage(other.m_pImage) { other.m_pImage = nullptr; }
  CImage3DReader& operator=(const CImage3DReader& other) = default;
  CImage3DReader& operator=(CImage3DReader&& other) noexcept;
  virtual ~CImage3DReader();

  bool isNIL() const;
  bool isSubImage() const { return false; }
  uint64_t widthInPixel() const;
  uint64_t heightInPixel() const;
  uint64_t depthInLayers() const;
  uint64_t depthInBytes() const;
  uint64_t strideInBytes() const;
  uint64_t strideInPixels() const;
  PixelType pixelType() const;

  tqcore::CExpected<const unsigned char*> scanlineAt(uint64_t x, uint64_t y, uint64_t z) const;
  tqcore::CExpected<const unsigned char*> scanlineAt(const tqmath::Vec<uint64_t, 3>& p) const;
  // The same address, or null where scanlineAt gives an error. Rows of layers whose storage is
  // one block of packed rows are addressed inline; anything else takes the checked path.
  const unsigned char* unsafeScanlineAt(uint64_t x, uint64_t y, uint64_t z) const {
    if (nullptr != m_pImage && nullptr != m_pImage->m_pLayerList) [[likely]] {
      const std::vector<CImage2D>& layers = m_pImage->m_pLayerList->m_Layers;
      if (z < layers.size() && 0 != layers[0].widthInPixel()) [[likely]] {
        const CImage2D& layer = layers[z];
        if (const unsigned char* pDirect = CImage2DReader::DirectScanline(layer, layer.widthInPixel(), x, y))
          [[likely]] return pDirect;
      }
    }
    return checkedScanlineAt(x, y, z);
  }
  const unsigned char* unsafeScanlineAt(const tqmath::Vec<uint64_t, 3>& p) const {
    return unsafeScanlineAt(p.m_v[0], p.m_v[1], p.m_v[2]);
  }

 private:
  // The lookup through the layer's 2-D reader, with its checks and reports.
  const unsigned char* checkedScanlineAt(uint64_t x, uint64_t y, uint64_t z) const;

  const CImage3D* m_pImage = nullptr;
};

}  // namespace tqacc
