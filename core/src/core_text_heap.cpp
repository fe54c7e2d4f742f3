#include "core_text_heap.h"

#include <algorithm>
#include <climits>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_text_heap");

namespace tqcore {

namespace detail {

CExpected<uint64_t> StoreText(CBuffer& buf, const char* p, uint64_t len) {
  CBufferWriter w(buf);
  const uint64_t capacity = buf.capacityInBytes();
  if (p == nullptr || capacity == 0 || len + 1 <= capacity) return w.writeBytesAt(0, p, len + 1);
  // Too long: the first capacity - 1 characters and the zero byte.
  CExpected<uint64_t> cut = w.writeBytesAt(0, p, capacity);
  if (cut.isError()) return cut;
  CExpected<uint64_t> zero = w.writeBytesAt(capacity - 1, "", 1);
  if (zero.isError()) return zero;
  return capacity;
}

const char* TextOf(const CBuffer& buf) {
  if (buf.isNIL()) return nullptr;
  return CUnsafeBufferReader(buf).unsafeCStringAt(0);
}

}  // namespace detail

namespace {
// Length of the C string at byte 0 of a buffer, never measured past its capacity.
uint64_t BoundedLength(const char* p, uint64_t capacity) {
  return CByteString::Length(p, int(std::min<uint64_t>(capacity, INT_MAX)));
}
}  // namespace

CHeapText::CHeapText() : CHeapText(uint64_t(256)) {}

CHeapText::CHeapText(uint64_t capacity) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  m_buf = CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
}

CHeapText::CHeapText(const char* pStrIn) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  const uint64_t len = CByteString::Length(pStrIn);
  m_buf = CHeapBuffer::Create(len + 1, 0, ___ct, __LINE__);
  store(pStrIn, len, __LINE__);
}

CHeapText::CHeapText(const CConstText& text) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  const uint64_t capacity = text.length();
  const char* p = text.cstring();
  m_buf = CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
  store(p, CByteString::Length(p), __LINE__);
}

CHeapText::CHeapText(const CBuffer& buf) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  TQ_BUG_IF(0 == buf.capacityInBytes(), "Capacity 0 is not allowed");
  if (buf.capacityInBytes() == 0) return;
  m_buf = CHeapBuffer::Create(buf.capacityInBytes(), 0, ___ct, __LINE__);
  const char* p = detail::TextOf(buf);
  store(p, BoundedLength(p, buf.capacityInBytes()), __LINE__);
}

CHeapText::~CHeapText() = default;

CHeapText& CHeapText::operator=(const char* pStrIn) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::operator=");
  TQ_BUG_IF(nullptr == pStrIn, "Input string pointer cannot be NULL");
  if (pStrIn != nullptr) store(pStrIn, CByteString::Length(pStrIn), __LINE__);
  return *this;
}

CExpected<uint64_t> CHeapText::set(const char* p, uint64_t n) {
  CBufferWriter w(m_buf);
  return w.writeBytesAt(0, p, n);
}

void CHeapText::store(const char* p, uint64_t len, unsigned line) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::store");
  CExpected<uint64_t> exp = detail::StoreText(m_buf, p, len);
  if (exp.isError()) TQ_BUG_IF_AT(___ct, line, exp.isError(), exp.error().message());
}

}  // namespace tqcore
