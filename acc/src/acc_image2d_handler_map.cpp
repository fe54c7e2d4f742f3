#include "acc_image2d_handler_map.h"

#include <new>

#include "core_abort.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_handler_map");

namespace tqacc {

namespace {
// First and last pixel inside the mapping; valid when the whole pixel area is mapped.
struct SAddressRange {
  unsigned char* pFirst = nullptr;
  unsigned char* pLast = nullptr;
  uint64_t szDifference = 0;
  bool bValid = false;
  bool isValid() const { return bValid; }
};
}  // namespace

struct CImage2DHandlerMap::Impl {
  uint64_t m_szBlockSize = kDEFAULT_BLOCK_SIZE;
  uint64_t m_szSize = 0;
  tqcore::CDiskBuffer m_diskBuffer;
  uint64_t m_szFirstOffset = 0;
  uint64_t m_szLastOffset = 0;
  SAddressRange m_rangeAddress;
  bool m_bActive = false;
  CImage2D::Info m_ii;
  uint64_t m_szStrideInBytes = 0;
};

CImage2DHandlerMap::CImage2DHandlerMap() : CImage2DHandlerMap(0) {}

CImage2DHandlerMap::CImage2DHandlerMap(uint64_t blockSize) : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMap::CImage2DHandlerMap");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr != m_pImpl && 0 != blockSize) m_pImpl->m_szBlockSize = blockSize;
}

CImage2DHandlerMap::~CImage2DHandlerMap() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

bool CImage2DHandlerMap::isActive() const { return nullptr != m_pImpl && m_pImpl->m_bActive; }

void CImage2DHandlerMap::setup(const CImage2D::Info& info, const char* fileName, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMap::setup");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Pointer to implementation is NULL");
    return;
  }
  if (0 == m_pImpl->m_szBlockSize) {
    TQ_BUG("0 == m_pImpl->m_szBlockSize", "Block size is 0");
    return;
  }
  CImage2DHandler::setup(info, fileName, options);
  tqcore::CDiskBuffer::Flags flags = tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY;
  switch (options.uOpenMode) {
    case 0:
      // Writes through a read-only mapping would fault: the writers refuse a read-only image.
      setReadOnly(true);
      break;
    case 1:
      flags = tqcore::CDiskBuffer::kDISK_OPEN_READ_WRITE;
      break;
    default:
      TQ_BUG("true", "Invalid open mode");
      return;
  }
  m_pImpl->m_ii = info;
  // Header numbers are untrusted: sizes that overflow leave the handler inactive.
  uint64_t size = 0;
  bool overflow = __builtin_mul_overflow(uint64_t(info.uDepthInBytes), uint64_t(info.szHeightInPixel), &size);
  overflow = __builtin_mul_overflow(size, uint64_t(info.szWidthInPixel), &size) || overflow;
  m_pImpl->m_szSize = overflow ? 0 : size;
  if (nullptr == fileName) return;
  tqcore::CExpected<bool> exp = m_pImpl->m_diskBuffer.activate(fileName, flags, 0, 0);
  if (exp.isError()) {
    tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
  }
  const uint64_t mapped = m_pImpl->m_diskBuffer.capacityInBytes();
  uint64_t end = 0;
  const bool fits = !overflow && 0 != size &&
                    !__builtin_add_overflow(uint64_t(info.szDataOffset), size, &end) && end <= mapped;
  if (fits) {
    tqcore::CUnsafeBufferReader reader(m_pImpl->m_diskBuffer);
    const unsigned char* pFirst = reader.unsafeBytePtrAt(info.szDataOffset);
    m_pImpl->m_szFirstOffset = info.szDataOffset;
    m_pImpl->m_szLastOffset = end - info.uDepthInBytes;
    if (nullptr != pFirst) {
      // A read-only mapping hands out the same addresses; the read-only flag keeps writers off.
      m_pImpl->m_rangeAddress.pFirst = const_cast<unsigned char*>(pFirst);
      m_pImpl->m_rangeAddress.pLast = m_pImpl->m_rangeAddress.pFirst + (size - info.uDepthInBytes);
      m_pImpl->m_rangeAddress.szDifference = size - info.uDepthInBytes;
      m_pImpl->m_rangeAddress.bValid = true;
    }
  }
  if (!m_pImpl->m_rangeAddress.isValid()) {
    ___ct.logE(nullptr, "C=%s R=%s", "!m_pImpl->m_rangeAddress.isValid()", "");
    return;
  }
  m_pImpl->m_bActive = true;
  m_pImpl->m_szStrideInBytes = uint64_t(info.uDepthInBytes) * uint64_t(info.szWidthInPixel);
}

tqcore::CExpected<unsigned char*> CImage2DHandlerMap::addressOf(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMap::addressOf");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Pointer to implementatio is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  if (!m_pImpl->m_bActive) return TQ_ERROR("Not active");
  if (0 == m_pImpl->m_szSize) return TQ_ERROR("Size is 0");
  if (x >= m_pImpl->m_ii.szWidthInPixel) return TQ_ERROR("X out of range");
  if (y >= m_pImpl->m_ii.szHeightInPixel) return TQ_ERROR("Y out of range");
  const uint64_t offset = x * m_pImpl->m_ii.uDepthInBytes + y * m_pImpl->m_szStrideInBytes;
  if (offset >= m_pImpl->m_szSize) return TQ_ERROR("Out of range");
  unsigned char* pAddress = m_pImpl->m_rangeAddress.pFirst + offset;
  if (pAddress < m_pImpl->m_rangeAddress.pFirst || pAddress > m_pImpl->m_rangeAddress.pLast) {
    return TQ_ERROR("Out of range");
  }
  return pAddress;
}

tqcore::CExpected<unsigned char*> CImage2DHandlerMap::reserveAddressRange(uint64_t, uint64_t, uint64_t, uint64_t) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMap::reserveAddressRange");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Pointer to implementatio is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  return TQ_ERROR("Not implemented");
}

}  // namespace tqacc
