#pragma once
// tqacc::CImage2DWriter: the writable scanline accessor of an image, the twin of
// CImage2DReader. Binding a read-only image (a NIL one included) is a bug report. Addresses are
// the image's own pixel lookups, without the reader's row check.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqacc {

class TQACC_API CImage2DWriter {
 public:
  CImage2DWriter();
  explicit CImage2DWriter(CImage2D& img);
  CImage2DWriter(const CImage2DWriter& other) = default;
  CImage2DWriter& operator=(const CImage2DWriter& other) = default;
  virtual ~CImage2DWriter();

  // Cached at binding; a cached 0 is read again from the image.
  uint64_t widthInPixel() const;
  uint64_t heightInPixel() const;
  uint64_t depthInBytes() const;
  PixelType pixelType() const;
  bool isNIL() const;

  tqcore::CExpected<unsigned char*> scanlineAt(uint64_t x, uint64_t y);
  // The same address; null when unbound or when the lookup fails.
  unsigned char* unsafeScanlineAt(uint64_t x, uint64_t y);

 private:
  CImage2D* m_pImage;
  mutable uint64_t m_szWidthInPixel;
  mutable uint64_t m_szHeightInPixel;
};

}  // namespace tqacc
