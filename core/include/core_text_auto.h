#pragma once
// Owning text stored inside the object (N bytes: N - 1 characters and the zero byte), no
// heap use. The length counts the zero byte.
#include <cstdint>
#include <string>
#include "core_buffer.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_const_text.h"
#include "core_text_heap.h"
#include "core_trace.h"

namespace tqcore {

template <uint64_t N>
class CAutoText {
 public:
  CAutoText() {
    TQ_TRACE_MODULE("core_text_auto_inlines");
    TQ_TRACE_SCOPE("tqcore::CAutoText::CAutoText");
    TQ_BUG_IF(0 == m_buf.capacityInBytes(), "Capacity is 0");
    TQ_BUG_IF(0 != m_buf.countInBytes(), "Count is not 0");
  }
  CAutoText(const std::string& s) { store(s.c_str(), s.size()); }
  CAutoText(const CConstText& text) {
    const char* p = text.cstring();
    store(p, CByteString::Length(p));
  }
  CAutoText(const CHeapText& text) { store(text.cstring(), CByteString::Length(text.cstring())); }
  // n = 0: the C string up to its zero byte; n > 0: exactly n bytes.
  CAutoText(const char* p, uint64_t n = 0) {
    if (n == 0) store(p, CByteString::Length(p));
    else (void)set(p, n);
  }
  CAutoText(const CAutoText&) = default;
  CAutoText(CAutoText&&) = default;
  CAutoText& operator=(const CAutoText&) = default;
  CAutoText& operator=(CAutoText&&) = default;

  CAutoText& operator=(const std::string& s) {
    store(s.c_str(), s.size());
    return *this;
  }
  CAutoText& operator=(const char* p) {
    store(p, CByteString::Length(p));
    return *this;
  }
  // Writes exactly n bytes at byte 0; returns the count written or the writer's error.
  CExpected<uint64_t> set(const char* p, uint64_t n) {
    TQ_TRACE_MODULE("core_text_auto_inlines");
    TQ_TRACE_SCOPE("tqcore::CAutoText::set");
    CBufferWriter w(m_buf);
    CExpected<uint64_t> exp = w.writeBytesAt(0, p, n);
    if (exp.isError()) {
      TQ_BUG_IF(exp.isError(), exp.error().messageOnly());
    }
    return exp;
  }
  const char* cstring() const { return detail::TextOf(m_buf); }
  uint64_t length() const { return m_buf.countInBytes(); }
  bool isEmpty() const { return m_buf.countInBytes() == 0; }
  bool isNIL() const { return m_buf.isNIL(); }
  std::string str() const { return std::string(cstring()); }
  bool operator==(const CAutoText& oth) const { return CByteString::Compare(cstring(), oth.cstring()) == 0; }
  bool operator!=(const CAutoText& oth) const { return !(*this == oth); }

 private:
  void store(const char* p, uint64_t len) {
    TQ_TRACE_MODULE("core_text_auto_inlines");
    TQ_TRACE_SCOPE("tqcore::CAutoText::store");
    CExpected<uint64_t> exp = detail::StoreText(m_buf, p, len);
    if (exp.isError()) TQ_BUG_IF(exp.isError(), exp.error().messageOnly());
  }

  CAutoBuffer<N> m_buf;
};

}  // namespace tqcore
