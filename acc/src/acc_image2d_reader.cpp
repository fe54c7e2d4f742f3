#include "acc_image2d_reader.h"

#include "acc_image2d_pixel_accessors.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_reader");

namespace tqacc {

CImage2DReader::CImage2DReader() : m_pImage(nullptr), m_szWidthInPixel(0), m_szHeightInPixel(0) {}

CImage2DReader::CImage2DReader(const CImage2D& image)
    : m_pImage(&image), m_szWidthInPixel(image.info().szWidthInPixel), m_szHeightInPixel(image.info().szHeightInPixel) {}

CImage2DReader::CImage2DReader(const CImage2DReader& other) = default;

CImage2DReader::CImage2DReader(CImage2DReader&& other) noexcept
    : m_pImage(other.m_pImage), m_szWidthInPixel(other.m_szWidthInPixel), m_szHeightInPixel(other.m_szHeightInPixel) {
  other.m_pImage = nullptr;
  other.m_szWidthInPixel = 0;
  other.m_szHeightInPixel = 0;
}

CImage2DReader& CImage2DReader::operator=(const CImage2DReader& other) = default;

CImage2DReader& CImage2DReader::operator=(CImage2DReader&& other) noexcept {
  if (this == &other) return *this;
  m_pImage = other.m_pImage;
  m_szWidthInPixel = other.m_szWidthInPixel;
  m_szHeightInPixel = other.m_szHeightInPixel;
  other.m_pImage = nullptr;
  other.m_szWidthInPixel = 0;
  other.m_szHeightInPixel = 0;
  return *this;
}

CImage2DReader::~CImage2DReader() { m_pImage = nullptr; }

uint64_t CImage2DReader::widthInPixel() const {
  if (nullptr != m_pImage && 0 == m_szWidthInPixel) m_szWidthInPixel = m_pImage->info().szWidthInPixel;
  return m_szWidthInPixel;
}

uint64_t CImage2DReader::heightInPixel() const {
  if (nullptr != m_pImage && 0 == m_szHeightInPixel) m_szHeightInPixel = m_pImage->info().szHeightInPixel;
  return m_szHeightInPixel;
}

uint64_t CImage2DReader::depthInBytes() const { return (nullptr == m_pImage) ? 0 : m_pImage->depthInBytes(); }
uint64_t CImage2DReader::strideInBytes() const { return (nullptr == m_pImage) ? 0 : m_pImage->strideInBytes(); }
uint64_t CImage2DReader::strideInPixels() const { return (nullptr == m_pImage) ? 0 : m_pImage->strideInPixels(); }
PixelType CImage2DReader::pixelType() const { return (nullptr == m_pImage) ? UNDEF : m_pImage->info().type; }
bool CImage2DReader::isNIL() const { return (nullptr == m_pImage) || m_pImage->isNIL(); }
bool CImage2DReader::isSubImage() const { return (nullptr != m_pImage) && m_pImage->isSubImage(); }

tqcore::CExpected<const unsigned char*> CImage2DReader::scanlineAt(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2DReader::scanlineAt");
  if (nullptr == m_pImage) return TQ_ERROR("NULL image pointer");
  const uint64_t width = widthInPixel();
  if (0 == width) return TQ_ERROR("Image is NIL");
  tqcore::CExpected<const unsigned char*> expRow = m_pImage->rpixel(width - 1, y);
  if (expRow.isError()) return expRow.error();
  return m_pImage->rpixel(x, y);
}

tqcore::CExpected<const unsigned char*> CImage2DReader::scanlineAt(const tqmath::Vec<uint64_t, 2>& pos) {
  return scanlineAt(pos.m_v[0], pos.m_v[1]);
}

const unsigned char* CImage2DReader::checkedScanlineAt(uint64_t x, uint64_t y) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DReader::unsafeScanlineAt");
  if (nullptr == m_pImage) return nullptr;
  const uint64_t width = widthInPixel();
  if (0 == width) return nullptr;
  tqcore::CExpected<const unsigned char*> expRow = m_pImage->rpixel(width - 1, y);
  if (expRow.isError()) {
    (void)expRow.error();
    return nullptr;
  }
  tqcore::CExpected<const unsigned char*> exp = m_pImage->rpixel(x, y);
  if (exp.isError()) {
    (void)exp.error();
    return nullptr;
  }
  return exp.get();
}

// The typed readers of every pixel record, compiled once for every library that uses them.
#define TQACC_INSTANTIATE_PIXEL_READER(T, code) template class CImage2DPixelReader<T>;
TQACC_PIXEL_RECORDS(TQACC_INSTANTIATE_PIXEL_READER)
#undef TQACC_INSTANTIATE_PIXEL_READER

}  // namespace tqacc
