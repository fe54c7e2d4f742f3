#include "acc_image2d_writer.h"

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_writer");

namespace tqacc {

CImage2DWriter::CImage2DWriter() : m_pImage(nullptr), m_szWidthInPixel(0), m_szHeightInPixel(0) {}

CImage2DWriter::CImage2DWriter(CImage2D& img) : m_pImage(nullptr), m_szWidthInPixel(0), m_szHeightInPixel(0) {
  TQ_TRACE_SCOPE("tqacc::CImage2DWriter::CImage2DWriter");
  if (img.isReadOnly()) {
    TQ_BUG("img.isReadOnly()", "Cannot write to read-only image");
    // A returning handler gets an unbound writer: no address of the image is handed out.
    return;
  }
  m_pImage = &img;
  m_szWidthInPixel = img.info().szWidthInPixel;
  m_szHeightInPixel = img.info().szHeightInPixel;
}

CImage2DWriter::CImage2DWriter(CImage2DWriter&& other) noexcept
    : m_pImage(other.m_pImage), m_szWidthInPixel(other.m_szWidthInPixel), m_szHeightInPixel(other.m_szHeightInPixel) {
  other.m_pImage = nullptr;
}

CImage2DWriter& CImage2DWriter::operator=(CImage2DWriter&& other) noexcept {
  if (this != &other) {
    m_pImage = other.m_pImage;
    m_szWidthInPixel = other.m_szWidthInPixel;
    m_szHeightInPixel = other.m_szHeightInPixel;
    other.m_pImage = nullptr;
  }
  return *this;
}

CImage2DWriter::~CImage2DWriter() { m_pImage = nullptr; }

uint64_t CImage2DWriter::widthInPixel() const {
  if (nullptr != m_pImage && 0 == m_szWidthInPixel) m_szWidthInPixel = m_pImage->info().szWidthInPixel;
  return m_szWidthInPixel;
}

uint64_t CImage2DWriter::heightInPixel() const {
  if (nullptr != m_pImage && 0 == m_szHeightInPixel) m_szHeightInPixel = m_pImage->info().szHeightInPixel;
  return m_szHeightInPixel;
}

uint64_t CImage2DWriter::depthInBytes() const { return (nullptr == m_pImage) ? 0 : m_pImage->depthInBytes(); }
uint64_t CImage2DWriter::strideInBytes() const { return (nullptr == m_pImage) ? 0 : m_pImage->strideInBytes(); }
uint64_t CImage2DWriter::strideInPixels() const { return (nullptr == m_pImage) ? 0 : m_pImage->strideInPixels(); }
bool CImage2DWriter::isSubImage() const { return (nullptr != m_pImage) && m_pImage->isSubImage(); }
PixelType CImage2DWriter::pixelType() const { return (nullptr == m_pImage) ? UNDEF : m_pImage->info().type; }
bool CImage2DWriter::isNIL() const { return (nullptr == m_pImage) || m_pImage->isNIL(); }

tqcore::CExpected<unsigned char*> CImage2DWriter::scanlineAt(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2DWriter::scanlineAt");
  if (nullptr == m_pImage) return TQ_ERROR("NULL image pointer");
  return m_pImage->wpixel(x, y);
}

tqcore::CExpected<unsigned char*> CImage2DWriter::scanlineAt(const tqmath::Vec<uint64_t, 2>& pos) {
  return scanlineAt(pos.m_v[0], pos.m_v[1]);
}

unsigned char* CImage2DWriter::checkedScanlineAt(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2DWriter::unsafeScanlineAt");
  if (nullptr == m_pImage) return nullptr;
  tqcore::CExpected<unsigned char*> exp = m_pImage->wpixel(x, y);
  if (exp.isError()) {
    (void)exp.error();
    return nullptr;
  }
  return exp.get();
}

}  // namespace tqacc
