#include "core_buffer_reader.h"

#include "core_abort.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_reader");

namespace tqcore {

CBufferReader::CBufferReader(const CBuffer& b) : m_pBuf(&b) {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::CBufferReader");
  TQ_BUG_IF(b.isNIL(), "Cannot read from NIL buffer");
}

CBufferReader& CBufferReader::operator=(CBufferReader&& oth) noexcept {
  if (this != &oth) {
    m_pBuf = oth.m_pBuf;
    oth.m_pBuf = nullptr;
  }
  return *this;
}

CBufferReader::~CBufferReader() { m_pBuf = nullptr; }

bool CBufferReader::isNIL() const { return nullptr == m_pBuf || m_pBuf->isNIL(); }
bool CBufferReader::isValid() const { return nullptr != m_pBuf && m_pBuf->isValid(); }
uint64_t CBufferReader::capacityInBytes() const { return nullptr == m_pBuf ? 0 : m_pBuf->capacityInBytes(); }
uint64_t CBufferReader::countInBytes() const { return nullptr == m_pBuf ? 0 : m_pBuf->countInBytes(); }

const CBuffer* CBufferReader::buffer() const {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::buffer");
  TQ_BUG_IF(nullptr == m_pBuf, "Returning a NULL buffer is not allowed");
  return m_pBuf;
}

const void* CBufferReader::readable() const { return nullptr == m_pBuf ? nullptr : m_pBuf->readable(); }

CExpected<const unsigned char*> CBufferReader::bytePtrAt(uint64_t offset) {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::bytePtrAt");
  if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
  if (offset >= m_pBuf->capacityInBytes()) return TQ_ERROR("Buffer overflow");
  if (0 == m_pBuf->countInBytes()) return TQ_ERROR("Buffer is empty");
  if (offset >= m_pBuf->countInBytes()) return TQ_ERROR("Request outside content size");
  return static_cast<const unsigned char*>(readable()) + offset;
}

CExpected<uint64_t> CBufferReader::readBytesAt(uint64_t offset, unsigned char* pOut, uint64_t count) {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::readBytesAt");
  if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
  if (nullptr == pOut) return TQ_ERROR("Output buffer pointer is NULL");
  if (0 == count) return TQ_ERROR("Output buffer size is 0");
  if (offset >= m_pBuf->capacityInBytes()) return TQ_ERROR("Request outside boundaries");
  const uint64_t content = m_pBuf->countInBytes();
  if (0 == content) return TQ_ERROR("Buffer is empty");
  if (offset >= content) return TQ_ERROR("Request outside content size");
  const uint64_t m = count < content - offset ? count : content - offset;
  CMemory::Copy(pOut, m, static_cast<const unsigned char*>(readable()) + offset, m);
  return m;
}

namespace {
// Both copies into a writer share their checks; only the capacity message differs.
CExpected<uint64_t> ReadIntoWriter(const CCoreTrace& scope, const CBuffer* pBuf, const void* pReadable,
                                   uint64_t offset, uint64_t count, CBufferWriter& writer,
                                   const char* outsideMessage) {
  if (nullptr == pBuf) return TQ_ERROR_AT(scope, __LINE__, "Internal buffer pointer is NULL");
  if (0 == count) return TQ_ERROR_AT(scope, __LINE__, "Request to read 0 bytes");
  if (offset >= pBuf->capacityInBytes()) return TQ_ERROR_AT(scope, __LINE__, outsideMessage);
  if (writer.isNIL()) return TQ_ERROR_AT(scope, __LINE__, "NIL writer");
  if (!writer.isValid()) return TQ_ERROR_AT(scope, __LINE__, "Invalid writer");
  const uint64_t content = pBuf->countInBytes();
  if (0 == content) return TQ_ERROR_AT(scope, __LINE__, "Buffer is empty");
  if (offset >= content) return TQ_ERROR_AT(scope, __LINE__, "Request outside content size");
  const uint64_t m = count < content - offset ? count : content - offset;
  return writer.writeBytesAt(0, static_cast<const unsigned char*>(pReadable) + offset, m);
}
}  // namespace

CExpected<uint64_t> CBufferReader::readBytesAt(uint64_t offset, uint64_t count, CBufferWriter& writer,
                                               const ProgressFn&) {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::readBytesAt");
  return ReadIntoWriter(___ct, m_pBuf, readable(), offset, count, writer, "Request outside boundaries");
}

CExpected<uint64_t> CBufferReader::readBytesAt(uint64_t offset, uint64_t count, CBufferWriter& writer) {
  TQ_TRACE_SCOPE("tqcore::CBufferReader::readBytesAt");
  // This overload has always spelled its message this way; callers match on it.
  return ReadIntoWriter(___ct, m_pBuf, readable(), offset, count, writer, "Request outsize boundaries");
}

CExpected<const unsigned char*> CUnsafeBufferReader::bytePtrAt(uint64_t offset) {
  return CBufferReader::bytePtrAt(offset);
}

CExpected<const char*> CUnsafeBufferReader::charPtrAt(uint64_t offset) {
  TQ_TRACE_SCOPE("tqcore::CUnsafeBufferReader::charPtrAt");
  CExpected<const unsigned char*> exp = bytePtrAt(offset);
  if (exp.isError()) return exp.error();
  return reinterpret_cast<const char*>(exp.get());
}

const unsigned char* CUnsafeBufferReader::unsafeBytePtrAt(uint64_t offset) const {
  const void* pMem = readable();
  if (nullptr == pMem || offset >= capacityInBytes()) return nullptr;
  return static_cast<const unsigned char*>(pMem) + offset;
}

const char* CUnsafeBufferReader::unsafeCStringAt(uint64_t offset) const {
  return reinterpret_cast<const char*>(unsafeBytePtrAt(offset));
}

}  // namespace tqcore
