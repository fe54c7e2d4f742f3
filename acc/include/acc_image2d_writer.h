#pragma once
// tqacc::CImage2DWriter: the writable scanline accessor of an image, the twin of
// CImage2DReader. Binding a read-only image (a NIL one included) is a bug report. Addresses are
// the image's own pixel lookups, without the reader's row check.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_handler.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqacc {

class TQACC_API CImage2DWriter {
 public:
  CImage2DWriter();
  explicit CImage2DWriter(CImage2D& img);
  CImage2DWriter(const CImage2DWriter& other) = default;
  CImage2DWriter& operator=(const CImage2DWriter& other) = default;
  // The source is unbound but keeps its cached sizes.
  CImage2DWriter(CImage2DWriter&& other) noexcept;
  CImage2DWriter& operator=(CImage2DWriter&& other) noexcept;
  virtual ~CImage2DWriter();

  // Cached at binding; a cached 0 is read again from the image.
  uint64_t widthInPixel() const;
  uint64_t heightInPixel() const;
  uint64_t depthInBytes() const;
  uint64_t strideInBytes() const;
  uint64_t strideInPixels() const;
  PixelType pixelType() const;
  bool isNIL() const;
  bool isSubImage() const;

  tqcore::CExpected<unsigned char*> scanlineAt(uint64_t x, uint64_t y);
  tqcore::CExpected<unsigned char*> scanlineAt(const tqmath::Vec<uint64_t, 2>& pos);
  // The same address; null when unbound or when the lookup fails. Pixels of storage that is
  // one block of packed rows are addressed inline; anything else takes the checked path.
  unsigned char* unsafeScanlineAt(uint64_t x, uint64_t y) {
    if (nullptr != m_pImage) [[likely]] {
      if (unsigned char* pDirect = DirectPixel(*m_pImage, x, y)) [[likely]]
        return pDirect;
    }
    return checkedScanlineAt(x, y);
  }
  unsigned char* unsafeScanlineAt(const tqmath::Vec<uint64_t, 2>& pos) {
    return unsafeScanlineAt(pos.m_v[0], pos.m_v[1]);
  }

 private:
  // The address of (x, y) of the image's view inside directly addressed storage; null when it
  // is not there and the checked lookup must decide.
  static unsigned char* DirectPixel(const CImage2D& image, uint64_t x, uint64_t y) {
    const CImage2DHandler* pHandler = image.m_pImageHandler;
    if (nullptr == pHandler) return nullptr;
    if (image.m_bSubImage) {
      x += image.m_szSubImageX;
      y += image.m_szSubImageY;
    }
    return pHandler->directAddressOf(x, y);
  }
  // The lookup through the image's pixel addressing, with its checks and reports.
  unsigned char* checkedScanlineAt(uint64_t x, uint64_t y);

  CImage2D* m_pImage;
  mutable uint64_t m_szWidthInPixel;
  mutable uint64_t m_szHeightInPixel;
};

}  // namespace tqacc
