#pragma once
// tqacc::CImage3DWriter: the writable view of a band stack at pixel (x, y, z), x the column, y the row and z
// the layer. Every address is the one the 2-D writer of layer z gives for (x, y), with the rest
// of that row following it. The view holds only a pointer to the stack, which must outlive it;
// the shape is that of layer 0 (depth in bytes: one pixel across all layers).
#include <cstdint>

#include "acc_export.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqacc {

class TQACC_API CImage3DWriter {
 public:
  CImage3DWriter() = default;
  explicit CImage3DWriter(CImage3D& image) : m_pImage(&image) {}
  CImage3DWriter(const CImage3DWriter& other) = default;
  CImage3DWriter(CImage3DWriter&& other) noexcept : m_pImage(other.m_pImage) { other.m_pImage = nullptr; }
  CImage3DWriter& operator=(const CImage3DWriter& other) = default;
  CImage3DWriter& operator=(CImage3DWriter&& other) noexcept;
  virtual ~CImage3DWriter();

  bool isNIL() const;
  bool isSubImage() const { return false; }
  uint64_t widthInPixel() const;
  uint64_t heightInPixel() const;
  uint64_t depthInLayers() const;
  uint64_t depthInBytes() const;
  uint64_t strideInBytes() const;
  uint64_t strideInPixels() const;
  PixelType pixelType() const;

  tqcore::CExpected<unsigned char*> scanlineAt(uint64_t x, uint64_t y, uint64_t z) ;
  tqcore::CExpected<unsigned char*> scanlineAt(const tqmath::Vec<uint64_t, 3>& p) ;
  // The same address, or null where scanlineAt gives an error.
  unsigned char* unsafeScanlineAt(uint64_t x, uint64_t y, uint64_t z) ;
  unsigned char* unsafeScanlineAt(const tqmath::Vec<uint64_t, 3>& p) ;

 private:
  CImage3D* m_pImage = nullptr;
};

}  // namespace tqacc
