#pragma once
// tqacc::CImage2DReader: the read-only scanline accessor of an image. It keeps a pointer to the
// caller's image object (which must outlive it) and hands out the address of pixel (x, y),
// from which the caller walks the rest of row y. Every checked address belongs to a row that is
// addressable up to its last pixel.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_handler.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqacc {

class TQACC_API CImage2DReader {
 public:
  CImage2DReader();
  explicit CImage2DReader(const CImage2D& image);
  CImage2DReader(const CImage2DReader& other);
  CImage2DReader(CImage2DReader&& other) noexcept;
  CImage2DReader& operator=(const CImage2DReader& other);
  CImage2DReader& operator=(CImage2DReader&& other) noexcept;
  virtual ~CImage2DReader();

  // Cached at binding; a cached 0 is read again from the image.
  uint64_t widthInPixel() const;
  uint64_t heightInPixel() const;
  uint64_t depthInBytes() const;
  uint64_t strideInBytes() const;
  uint64_t strideInPixels() const;
  PixelType pixelType() const;
  bool isNIL() const;
  bool isSubImage() const;

  tqcore::CExpected<const unsigned char*> scanlineAt(uint64_t x, uint64_t y);
  tqcore::CExpected<const unsigned char*> scanlineAt(const tqmath::Vec<uint64_t, 2>& pos);
  // The same lookup; null where scanlineAt gives an error. Rows of storage that is one block
  // of packed rows are addressed inline; anything else takes the checked path.
  const unsigned char* unsafeScanlineAt(uint64_t x, uint64_t y) const {
    if (nullptr != m_pImage) [[likely]] {
      if (const unsigned char* pDirect = DirectScanline(*m_pImage, m_szWidthInPixel, x, y)) [[likely]]
        return pDirect;
    }
    return checkedScanlineAt(x, y);
  }
  const unsigned char* unsafeScanlineAt(const tqmath::Vec<uint64_t, 2>& pos) const {
    return unsafeScanlineAt(pos.m_v[0], pos.m_v[1]);
  }

 private:
  friend class CImage3DReader;
  // The address of (x, y) of the image's view, whose row up to pixel width - 1 lies inside
  // directly addressed storage as well; null when that does not hold (width 0 included) and
  // the checked lookup must decide.
  static unsigned char* DirectScanline(const CImage2D& image, uint64_t width, uint64_t x, uint64_t y) {
    const CImage2DHandler* pHandler = image.m_pImageHandler;
    if (nullptr == pHandler || 0 == width) return nullptr;
    if (image.m_bSubImage) {
      x += image.m_szSubImageX;
      y += image.m_szSubImageY;
      width += image.m_szSubImageX;
    }
    if (nullptr == pHandler->directAddressOf(width - 1, y)) return nullptr;
    return pHandler->directAddressOf(x, y);
  }
  // The lookup through the image's pixel addressing, with its checks and reports.
  const unsigned char* checkedScanlineAt(uint64_t x, uint64_t y) const;

  const CImage2D* m_pImage;
  mutable uint64_t m_szWidthInPixel;
  mutable uint64_t m_szHeightInPixel;
};

}  // namespace tqacc
