#include "core_buffer.h"

#include "core_abort.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer");

namespace tqcore {

CBuffer::CBuffer(CBuffer&& oth) noexcept
    : m_pWritable(oth.m_pWritable),
      m_pReadable(oth.m_pReadable),
      m_szCapacityInBytes(oth.m_szCapacityInBytes),
      m_szCountInBytes(oth.m_szCountInBytes),
      m_uFlags(oth.m_uFlags),
      m_uID(oth.m_uID) {
  oth.reset();
}

CBuffer& CBuffer::operator=(CBuffer&& oth) noexcept {
  if (this != &oth) {
    m_pWritable = oth.m_pWritable;
    m_pReadable = oth.m_pReadable;
    m_szCapacityInBytes = oth.m_szCapacityInBytes;
    m_szCountInBytes = oth.m_szCountInBytes;
    m_uFlags = oth.m_uFlags;
    m_uID = oth.m_uID;
    oth.reset();
  }
  return *this;
}

CBuffer::~CBuffer() { reset(); }

CBuffer::CBuffer(void* pMem, uint64_t szCapacity) { init(pMem, szCapacity); }
CBuffer::CBuffer(const void* pMem, uint64_t szCapacity) { init(pMem, szCapacity); }

void CBuffer::init(void* pMem, uint64_t szCapacity) {
  if (nullptr == pMem || 0 == szCapacity) return;
  m_pWritable = pMem;
  m_pReadable = pMem;
  m_szCapacityInBytes = szCapacity;
  m_szCountInBytes = 0;
  m_uFlags = 0;
}

void CBuffer::init(const void* pMem, uint64_t szCapacity) {
  if (nullptr == pMem || 0 == szCapacity) return;
  m_pWritable = nullptr;
  m_pReadable = pMem;
  m_szCapacityInBytes = szCapacity;
  m_szCountInBytes = 0;
  m_uFlags = 0;
}

void CBuffer::reset() {
  m_pWritable = nullptr;
  m_pReadable = nullptr;
  m_szCapacityInBytes = 0;
  m_szCountInBytes = 0;
  m_uFlags = 0;
  m_uID = 0;
}

void CBuffer::setCount(uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::setCount");
  if (nullptr == writable()) {
    TQ_BUG("nullptr == writable()", "Cannot set count on NULL writable");
    return;
  }
  if (szCount > m_szCapacityInBytes) {
    TQ_BUG("szCount > m_szCapacityInBytes", "Invalid count");
    return;
  }
  m_szCountInBytes = szCount;
}

CBuffer CBuffer::NIL() {
  static const CBuffer kNIL;
  return kNIL;
}

CBuffer CBuffer::CreateInside(void* pAddr, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::CreateInside");
  TQ_BUG_IF(nullptr == pAddr, "Cannot create a buffer inside a NULL memory area");
  TQ_BUG_IF(0 == szSize, "Cannot create a buffer with gross size 0");
  CBuffer b;
  b.init(pAddr, szSize);
  return b;
}

CBuffer CBuffer::AssumeInside(const void* pAddr, uint64_t szSize, uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::AssumeInside");
  TQ_BUG_IF(nullptr == pAddr, "Cannot assume a buffer inside a NULL memory area");
  TQ_BUG_IF(0 == szSize, "Cannot assume a buffer with gross size 0");
  CBuffer b;
  b.init(pAddr, szSize);
  if (b.isValid()) b.m_szCountInBytes = szCount;
  return b;
}

CBuffer CBuffer::AssumeMutableInside(void* pAddr, uint64_t szSize, uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::AssumeMutableInside");
  TQ_BUG_IF(nullptr == pAddr, "Cannot assume a buffer inside a NULL memory area");
  TQ_BUG_IF(0 == szSize, "Cannot assume a buffer with gross size 0");
  CBuffer b;
  b.init(pAddr, szSize);
  if (b.isValid()) b.m_szCountInBytes = szCount;
  return b;
}

uint32_t CBuffer::crc32(uint32_t seed) const {
  TQ_TRACE_SCOPE("tqcore::CBuffer::crc32");
  if (isNIL()) return 0;
  const void* pData = m_pReadable;
  TQ_BUG_IF(nullptr == pData, "Pointer to data is NULL");
  return CRC32OfData(pData, m_szCountInBytes, seed);
}

}  // namespace tqcore
