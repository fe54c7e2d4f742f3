#include "core_buffer_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_error.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_writer");

namespace tqcore {

namespace {
constexpr uint64_t kCHUNK_SIZE = 512;
constexpr uint64_t kTEXT_SIZE = 65536;

void ReportAppendError(const CCoreTrace& scope, unsigned int line, CExpected<uint64_t>& exp) {
  if (exp.isError()) {
    CAbort::GetInstance().bug("exp.isError()", exp.error().message(), line, scope.modName(),
                              scope.funName() ? scope.funName() : "");
  }
}

// An append never writes part of its data: when n bytes do not fit behind the content the
// whole append is a bug report and nothing is written.
bool AppendFits(const CCoreTrace& scope, unsigned int line, const CBufferWriter& writer, uint64_t n) {
  if (writer.isNIL()) return true;  // the write itself reports the unbound or NIL buffer
  if (n <= writer.capacityInBytes() - writer.countInBytes()) return true;
  CExpected<uint64_t> exp(TQ_ERROR_AT(scope, line, "Request outside boundaries"));
  ReportAppendError(scope, line, exp);
  return false;
}
}  // namespace

CBufferWriter& CBufferWriter::operator=(CBufferWriter&& oth) noexcept {
  if (this != &oth) {
    m_pBuf = oth.m_pBuf;
    oth.m_pBuf = nullptr;
  }
  return *this;
}

CBufferWriter::~CBufferWriter() { m_pBuf = nullptr; }

bool CBufferWriter::isNIL() const { return nullptr == m_pBuf || m_pBuf->isNIL(); }
bool CBufferWriter::isValid() const { return nullptr != m_pBuf && m_pBuf->isValid(); }
uint64_t CBufferWriter::capacityInBytes() const { return nullptr == m_pBuf ? 0 : m_pBuf->capacityInBytes(); }
uint64_t CBufferWriter::countInBytes() const { return nullptr == m_pBuf ? 0 : m_pBuf->countInBytes(); }
const void* CBufferWriter::readable() const { return nullptr == m_pBuf ? nullptr : m_pBuf->readable(); }
void* CBufferWriter::writable() const { return nullptr == m_pBuf ? nullptr : m_pBuf->writable(); }

CExpected<uint64_t> CBufferWriter::flush() { return uint64_t(0); }

CExpected<unsigned char*> CBufferWriter::bytePtrAt(uint64_t offset) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::bytePtrAt");
  if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
  if (m_pBuf->isNIL()) return TQ_ERROR("Bound buffer is NIL");
  if (offset < m_pBuf->capacityInBytes()) return static_cast<unsigned char*>(writable()) + offset;
  return TQ_ERROR("Buffer overflow");
}

CExpected<uint64_t> CBufferWriter::writeBytesAt(uint64_t offset, const char* pData, uint64_t count) {
  return writeBytesAt(offset, reinterpret_cast<const unsigned char*>(pData), count);
}

CExpected<uint64_t> CBufferWriter::writeBytesAt(uint64_t offset, const unsigned char* pData, uint64_t count) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::writeBytesAt");
  if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
  if (m_pBuf->isNIL()) return TQ_ERROR("Bound buffer is NIL");
  if (nullptr == pData) return TQ_ERROR("Input buffer pointer is NULL");
  if (0 == count) return TQ_ERROR("Request to write 0 bytes");
  const uint64_t capacity = m_pBuf->capacityInBytes();
  if (offset >= capacity) return TQ_ERROR("Request outside boundaries");
  if (count >= capacity - offset) count = capacity - offset;
  CMemory::Copy(static_cast<unsigned char*>(writable()) + offset, count, pData, count);
  // The count is the end of the written range, also when that shortens the content.
  m_pBuf->setCount(offset + count);
  return count;
}

CExpected<uint64_t> CBufferWriter::writeBytesAt(uint64_t offset, uint64_t count, CBufferReader& reader) {
  return writeBytesAt(offset, count, reader, ProgressFn());
}

CExpected<uint64_t> CBufferWriter::writeBytesAt(uint64_t offset, uint64_t count, CBufferReader& reader,
                                                const ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::writeBytesAt");
  if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
  if (m_pBuf->isNIL()) return TQ_ERROR("Bound buffer is NIL");
  if (0 == count) return TQ_ERROR("Request to read 0 bytes");
  if (offset >= m_pBuf->capacityInBytes()) return TQ_ERROR("Buffer overflow");
  if (reader.isNIL()) return TQ_ERROR("NIL reader");
  if (!reader.isValid()) return TQ_ERROR("Invalid reader");
  if (m_pBuf->countInBytes() >= m_pBuf->capacityInBytes()) return TQ_ERROR("Buffer is full");

  unsigned char chunk[kCHUNK_SIZE];
  uint64_t done = 0;
  while (done < count) {
    const uint64_t want = count - done < kCHUNK_SIZE ? count - done : kCHUNK_SIZE;
    CExpected<uint64_t> expRead = reader.readBytesAt(done, chunk, want);
    if (expRead.isError()) return expRead.error();
    const uint64_t got = expRead.get();
    CExpected<uint64_t> expWrite = writeBytesAt(offset + done, chunk, got);
    if (expWrite.isError()) return expWrite.error();
    const uint64_t written = expWrite.get();
    done += written;
    if (progress) {
      CProgressInfo info;
      info.uProgressTotal = count;
      info.uProgressCur = done;
      (void)progress(info);
    }
    // The writer's capacity ended inside this chunk: report what was really written.
    if (written < got) break;
  }
  return done;
}

CBufferWriter& CBufferWriter::clear() {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::clear");
  TQ_BUG_IF(nullptr == m_pBuf, "Internal buffer pointer is NULL");
  if (nullptr != m_pBuf) m_pBuf->setCount(0);
  return *this;
}

CBufferWriter& CBufferWriter::zeroize() {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::zeroize");
  CExpected<unsigned char*> expAddr = bytePtrAt(0);
  if (expAddr.isError()) {
    (void)expAddr.error();
    TQ_BUG("expAddr.isError()", "Could not zeroize buffer");
    return *this;
  }
  CMemory::Zero(expAddr.get(), m_pBuf->capacityInBytes());
  return *this;
}

CBufferWriter& CBufferWriter::nopWrite(uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::nopWrite");
  TQ_BUG_IF(nullptr == m_pBuf, "Internal buffer pointer is NULL");
  if (nullptr == m_pBuf) return *this;
  TQ_BUG_IF(m_pBuf->isNIL(), "Bound buffer is NIL");
  TQ_BUG_IF(0 == szCount, "Request to write 0 bytes");
  TQ_BUG_IF(szCount > capacityInBytes(), "Buffer overflow");
  if (!m_pBuf->isNIL() && szCount <= capacityInBytes()) m_pBuf->setCount(szCount);
  return *this;
}

CBufferWriter& CBufferWriter::append(const unsigned char* pData, uint64_t n) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::append");
  if (0 == n || !AppendFits(___ct, __LINE__, *this, n)) return *this;
  CExpected<uint64_t> exp = writeBytesAt(countInBytes(), pData, n);
  ReportAppendError(___ct, __LINE__, exp);
  return *this;
}

CBufferWriter& CBufferWriter::append(const char* pData, uint64_t n) {
  return append(reinterpret_cast<const unsigned char*>(pData), n);
}

CBufferWriter& CBufferWriter::append(const char* pText) {
  return append(pText, nullptr == pText ? 0 : std::strlen(pText));
}

CBufferWriter& CBufferWriter::append(uint64_t n, CBufferReader& reader, const ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::append");
  if (0 != n && !AppendFits(___ct, __LINE__, *this, n)) return *this;
  CExpected<uint64_t> exp = writeBytesAt(countInBytes(), n, reader, progress);
  ReportAppendError(___ct, __LINE__, exp);
  return *this;
}

CBufferWriter& CBufferWriter::append(uint64_t n, CBufferReader& reader) { return append(n, reader, ProgressFn()); }

CBufferWriter& CBufferWriter::append(CBufferReader& reader) { return append(reader.countInBytes(), reader); }

CExpected<uint64_t> CBufferWriter::appendBytes(uint64_t n, const char* pData) {
  return writeBytesAt(countInBytes(), pData, n);
}

CExpected<uint64_t> CBufferWriter::appendBytes(uint64_t n, const unsigned char* pData) {
  return writeBytesAt(countInBytes(), pData, n);
}

CExpected<uint64_t> CBufferWriter::appendCString(const char* pText) {
  return writeBytesAt(countInBytes(), pText, nullptr == pText ? 0 : std::strlen(pText));
}

CBufferWriter& CBufferWriter::appendText(const char* format, ...) {
  TQ_TRACE_SCOPE("tqcore::CBufferWriter::appendText");
  CHeapBuffer text = CHeapBuffer::Create(kTEXT_SIZE, 0, ___ct, __LINE__);
  if (text.isNIL()) return *this;
  CUnsafeBufferWriter w(text);
  char* pOut = w.unsafeCStringAt(0);
  TQ_BUG_IF(nullptr == pOut, "Output pointer is NULL");
  if (nullptr == pOut) return *this;
  va_list args;
  va_start(args, format);
  std::vsnprintf(pOut, kTEXT_SIZE, format, args);
  va_end(args);
  return append(pOut, std::strlen(pOut));
}

CExpected<uint64_t> CBufferWriter::writeCStringAt(uint64_t offset, const char* pText) {
  return writeBytesAt(offset, pText, nullptr == pText ? 0 : std::strlen(pText) + 1);
}

CExpected<uint64_t> CBufferWriter::writeCountInputBytesAt(uint64_t offset, CBufferReader& reader) {
  return writeBytesAt(offset, reader.countInBytes(), reader);
}

CExpected<uint64_t> CBufferWriter::writeFillBytesAt(uint64_t offset, CBufferReader& reader) {
  return writeBytesAt(offset, capacityInBytes(), reader);
}

}  // namespace tqcore
