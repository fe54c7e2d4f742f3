#include "core_buffer_heap.h"

#include <cstdio>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console_sink.h"
#include "core_error.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_heap");

namespace tqcore {

namespace {
void ReportError(const CCoreTrace& scope, unsigned int line, CExpected<bool>& exp) {
  if (exp.isError()) {
    CAbort::GetInstance().bug("exp.isError()", exp.error().message(), line, scope.modName(),
                              scope.funName() ? scope.funName() : "");
  }
}
}  // namespace

CHeapBuffer::CHeapBuffer(uint64_t size, uint32_t alignment) : m_uAlignment(alignment) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::CHeapBuffer");
  if (0 == size) return;
  CExpected<bool> exp = allocate(size, alignment, ___ct, __LINE__);
  ReportError(___ct, __LINE__, exp);
}

void CHeapBuffer::copyFrom(const CHeapBuffer& oth, const CCoreTrace& scope, unsigned int line) {
  m_uAlignment = oth.m_uAlignment;
  if (0 == oth.capacityInBytes()) return;
  CExpected<bool> exp = allocate(oth.capacityInBytes(), oth.m_uAlignment, scope, line);
  if (exp.isError()) {
    ReportError(scope, line, exp);
    return;
  }
  if (0 != oth.countInBytes()) CMemory::Copy(writable(), capacityInBytes(), oth.readable(), oth.countInBytes());
  setCount(oth.countInBytes());
  setFlags(oth.flags());
  setID(oth.id());
}

CHeapBuffer::CHeapBuffer(const CHeapBuffer& oth) : CBuffer() {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::CHeapBuffer");
  copyFrom(oth, ___ct, __LINE__);
}

CHeapBuffer::CHeapBuffer(CHeapBuffer&& oth) noexcept
    : CBuffer(std::move(static_cast<CBuffer&>(oth))), m_pBlock(oth.m_pBlock), m_uAlignment(oth.m_uAlignment) {
  oth.m_pBlock = nullptr;
  oth.m_uAlignment = 0;
}

CHeapBuffer& CHeapBuffer::operator=(const CHeapBuffer& oth) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::operator =");
  if (this == &oth) return *this;
  release();
  copyFrom(oth, ___ct, __LINE__);
  return *this;
}

CHeapBuffer& CHeapBuffer::operator=(CHeapBuffer&& oth) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::operator =");
  if (this == &oth) {
    TQ_BUG("this == &oth", "Operation not permitted");
    return *this;
  }
  void* pOldBlock = m_pBlock;
  CBuffer::operator=(std::move(static_cast<CBuffer&>(oth)));
  if (nullptr != pOldBlock) CMemory::Put(pOldBlock);
  m_pBlock = oth.m_pBlock;
  m_uAlignment = oth.m_uAlignment;
  oth.m_pBlock = nullptr;
  oth.m_uAlignment = 0;
  return *this;
}

CHeapBuffer::~CHeapBuffer() { release(); }

void CHeapBuffer::release() {
  if (nullptr != m_pBlock) CMemory::Put(m_pBlock);
  m_pBlock = nullptr;
  reset();
}

CExpected<bool> CHeapBuffer::allocate(uint64_t size, uint32_t alignment, const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::allocate");
  if (0 == size) return TQ_ERROR("An heap buffer shall not have size 0");
  if (nullptr != m_pBlock && size == capacityInBytes()) {
    TQ_BUG("true", "Unexpected branch detected!");
    setCount(0);
    return true;
  }
  // A first block, or the old one resized (which stays valid when that fails).
  CExpected<void*> exp = nullptr == m_pBlock ? CMemory::Get(size, alignment, trace, line)
                                             : CMemory::Resize(m_pBlock, size, trace, line);
  if (exp.isError()) return exp.error();
  m_uAlignment = alignment;
  m_pBlock = exp.get();
  init(m_pBlock, size);
  return true;
}

CExpected<bool> CHeapBuffer::allocateZeroed(uint64_t size, const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::allocateZeroed");
  if (0 == size) return TQ_ERROR("An heap buffer shall not have size 0");
  if (nullptr != m_pBlock) return TQ_ERROR("Buffer already allocated");
  CExpected<void*> exp = CMemory::GetZeroed(size, trace, line);
  if (exp.isError()) return exp.error();
  m_uAlignment = 0;
  m_pBlock = exp.get();
  init(m_pBlock, size);
  return true;
}

CExpected<bool> CHeapBuffer::shrinkToFit() {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::shrinkToFit");
  if (isNIL()) return TQ_ERROR("Cannot shrink NIL buffer");
  if (countInBytes() == capacityInBytes()) return true;
  const uint64_t count = countInBytes();
  CExpected<bool> exp = allocate(count, m_uAlignment, ___ct, __LINE__);
  if (exp.isError()) return exp.error();
  setCount(count);
  return true;
}

CHeapBuffer CHeapBuffer::Create(uint64_t size, uint32_t alignment, const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::Create");
  CHeapBuffer b;
  CExpected<bool> exp = b.allocate(size, alignment, trace, line);
  if (exp.isError()) {
    std::fprintf(stderr, "[HEAPBUFFER]:[Create]: @ %s (line=%u) E=%s\n", trace.funName() ? trace.funName() : "",
                 static_cast<unsigned int>(line), exp.error().message());
    return CHeapBuffer();
  }
  return b;
}

CHeapBuffer CHeapBuffer::FromBuffer(const CBuffer& src, uint32_t alignment, const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::FromBuffer");
  // Nothing to copy: an empty source gives a NIL buffer, as a NIL one does.
  if (src.isNIL() || 0 == src.countInBytes()) return CHeapBuffer();
  CHeapBuffer b = Create(src.countInBytes(), alignment, trace, line);
  CBufferReader reader(src);
  CBufferWriter writer(b);
  writer.clear().append(src.countInBytes(), reader);
  return b;
}

CHeapBuffer CHeapBuffer::FromData(const void* pData, uint64_t szSizeInBytes, uint32_t alignment,
                                  const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::FromData");
  TQ_BUG_IF(nullptr == pData, "NULL input pointer");
  TQ_BUG_IF(0 == szSizeInBytes, "0-sized buffer");
  if (nullptr == pData || 0 == szSizeInBytes) return CHeapBuffer();
  CHeapBuffer b = Create(szSizeInBytes, alignment, trace, line);
  CUnsafeBufferWriter writer(b);
  writer.append(static_cast<const unsigned char*>(pData), szSizeInBytes);
  return b;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

CHeapBuffer CHeapBuffer::FromHex(const char* pHexString, uint64_t szStringLength, uint32_t alignment,
                                 const CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqcore::CHeapBuffer::FromHex");
  TQ_BUG_IF(nullptr == pHexString, "NULL input pointer");
  TQ_BUG_IF(0 == szStringLength, "0-sized string");
  TQ_BUG_IF(0 != (szStringLength & 1), "Odd string length");
  if (nullptr == pHexString || 0 == szStringLength || 0 != (szStringLength & 1)) return CHeapBuffer();
  CHeapBuffer b = Create(szStringLength / 2, alignment, trace, line);
  if (b.isNIL()) return b;
  CUnsafeBufferWriter writer(b);
  for (uint64_t i = 0; i < szStringLength; i += 2) {
    const int hi = HexDigit(pHexString[i]);
    const int lo = HexDigit(pHexString[i + 1]);
    if (hi < 0 || lo < 0) {
      // A pair that is not hexadecimal makes the whole text invalid: no byte is invented.
      const char pair[3] = {pHexString[i], pHexString[i + 1], '\0'};
      CError err = TQ_ERROR(pair);
      detail::ConsoleErrorLine(err.message());
      return CHeapBuffer();
    }
    const unsigned char byte = static_cast<unsigned char>(hi * 16 + lo);
    writer.append(&byte, 1);
  }
  return b;
}

}  // namespace tqcore
