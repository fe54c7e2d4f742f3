#pragma once
// Owning text in a heap buffer whose capacity is fixed when the text is made. The length
// counts the zero byte; a text longer than the capacity keeps its first capacity - 1
// characters and the zero byte.
#include <cstdint>
#include "core_buffer_heap.h"
#include "core_const_text.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

namespace detail {
// Writes len characters of p and a zero byte at byte 0 of buf, cut to the capacity.
TQCORE_API CExpected<uint64_t> StoreText(CBuffer& buf, const char* p, uint64_t len);
// The C string at byte 0 of buf (null for a buffer without memory).
TQCORE_API const char* TextOf(const CBuffer& buf);
}  // namespace detail

class TQCORE_API CHeapText {
 public:
  CHeapText();
  explicit CHeapText(uint64_t capacity);
  CHeapText(const char* pStrIn);
  CHeapText(const CConstText& text);
  CHeapText(const CBuffer& buf);
  CHeapText(CHeapText&& oth) = default;
  CHeapText& operator=(CHeapText&& oth) = default;
  CHeapText(const CHeapText&) = delete;
  CHeapText& operator=(const CHeapText&) = delete;
  ~CHeapText();

  // Stores the string and its zero byte within the existing capacity.
  CHeapText& operator=(const char* pStrIn);
  // Writes exactly n bytes at byte 0 (no zero byte added).
  CExpected<uint64_t> set(const char* p, uint64_t n);
  const char* cstring() const { return detail::TextOf(m_buf); }
  uint64_t length() const { return m_buf.countInBytes(); }
  bool isEmpty() const { return m_buf.countInBytes() == 0; }
  bool isNIL() const { return m_buf.isNIL(); }

 protected:
  const CBuffer& buffer() const { return m_buf; }

 private:
  void store(const char* p, uint64_t len, unsigned line);
  CHeapBuffer m_buf;
};

}  // namespace tqcore
