#include "acc_image2d_handler_mem.h"

#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_handler_mem");

namespace tqacc {

struct CImage2DHandlerMem::Impl {
  tqcore::CHeapBuffer m_heapBuffer;
  tqcore::CBuffer m_buffer;
  uint32_t m_szDepthInBytes = 0;
  uint64_t m_szStrideInBytes = 0;
  unsigned char* m_pFirst = nullptr;  // first byte of m_buffer, fixed at set-up
};

namespace {
constexpr uint32_t kPIXEL_ALIGNMENT = 64;

uint64_t PixelBytes(const CImage2D::Info& info) {
  return uint64_t(info.uDepthInBytes) * uint64_t(info.szWidthInPixel) * uint64_t(info.szHeightInPixel);
}
}  // namespace

CImage2DHandlerMem::CImage2DHandlerMem(const CImage2D::Info& info) : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMem::CImage2DHandlerMem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  setup(info, "*//", CImage2DOptions());
}

CImage2DHandlerMem::CImage2DHandlerMem(const CImage2D::Info& info, tqcore::CBuffer& buffer)
    : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMem::CImage2DHandlerMem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  tqcore::CUnsafeBufferWriter writer(buffer);
  unsigned char* pFirst = writer.unsafeBytePtrAt(0);
  const uint64_t szExpectedMemSize = PixelBytes(info);
  if (szExpectedMemSize > buffer.capacityInBytes() || nullptr == pFirst) {
    TQ_BUG("szExpectedMemSize > buffer.capacityInBytes()", "Invalid buffer capacity for specified image info");
    // Without room for the pixels every address lookup answers "X out of range".
    setup(CImage2D::Info{}, "*//BUF", CImage2DOptions());
    return;
  }
  m_pImpl->m_buffer = tqcore::CBuffer::AssumeMutableInside(pFirst, buffer.capacityInBytes(), buffer.countInBytes());
  m_pImpl->m_pFirst = pFirst;
  setup(info, "*//BUF", CImage2DOptions());
}

CImage2DHandlerMem::~CImage2DHandlerMem() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CImage2DHandlerMem::setup(const CImage2D::Info& info, const char* fileName, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMem::setup");
  TQACC_NEEDS_IMPL();
  CImage2DHandler::setup(info, fileName, options);
  const uint64_t size = PixelBytes(info);
  if (m_pImpl->m_buffer.isNIL() && 0 != size) {
    // Pixel (0, 0) starts on a cache line, as the vectorised transforms and kernels expect of
    // their own arrays; the row pitch stays depth * width.
    tqcore::CExpected<bool> exp = m_pImpl->m_heapBuffer.allocate(size, kPIXEL_ALIGNMENT, ___ct, __LINE__);
    if (exp.isError()) {
      const tqcore::CError error = exp.error();
      TQ_BUG("exp.isError()", error.messageOnly());
      return;
    }
    tqcore::CBufferWriter(m_pImpl->m_heapBuffer).nopWrite(size);
    tqcore::CUnsafeBufferWriter writer(m_pImpl->m_heapBuffer);
    m_pImpl->m_pFirst = writer.unsafeBytePtrAt(0);
    m_pImpl->m_buffer = tqcore::CBuffer::AssumeMutableInside(m_pImpl->m_pFirst, size, size);
  }
  m_pImpl->m_szDepthInBytes = info.uDepthInBytes;
  m_pImpl->m_szStrideInBytes = uint64_t(info.uDepthInBytes) * uint64_t(info.szWidthInPixel);
  // The block stays where it is for the handler's life: lookups inside it are plain sums.
  SDirectAddressing direct;
  if (nullptr != m_pImpl->m_pFirst && 0 != size) {
    direct.pFirst = m_pImpl->m_pFirst;
    direct.depth = m_pImpl->m_szDepthInBytes;
    direct.stride = m_pImpl->m_szStrideInBytes;
    direct.width = info.szWidthInPixel;
    direct.height = info.szHeightInPixel;
  }
  setDirectAddressing(direct);
}

std::string CImage2DHandlerMem::type() const { return "InMemoryHandler"; }

bool CImage2DHandlerMem::isSupported(const char* fileName) const {
  (void)fileName;
  return true;
}

tqcore::CExpected<unsigned char*> CImage2DHandlerMem::addressOf(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMem::addressOf");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  const CImage2D::Info& ii = info();
  if (x >= ii.szWidthInPixel) return TQ_ERROR("X out of range");
  if (y >= ii.szHeightInPixel) return TQ_ERROR("Y out of range");
  return m_pImpl->m_pFirst + x * m_pImpl->m_szDepthInBytes + y * m_pImpl->m_szStrideInBytes;
}

tqcore::CExpected<unsigned char*> CImage2DHandlerMem::reserveAddressRange(uint64_t, uint64_t, uint64_t, uint64_t) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandlerMem::reserveAddressRange");
  return TQ_ERROR("Not implemented");
}

CImage2DHandler* CImage2DHandlerMem::create(const char* fileName, const CImage2DOptions& options) {
  (void)fileName;
  (void)options;
  return nullptr;
}

}  // namespace tqacc
