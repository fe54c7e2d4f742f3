#include "core_unsafe_text_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_unsafe_text_format");

namespace tqcore {

CUnsafeTextFormat::CUnsafeTextFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  format(std::max<uint64_t>(fmt != nullptr ? std::strlen(fmt) + 1 : 1, 512), fmt, args);
  va_end(args);
}

CUnsafeTextFormat::CUnsafeTextFormat(uint64_t capacity, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  format(capacity, fmt, args);
  va_end(args);
}

CUnsafeTextFormat::~CUnsafeTextFormat() = default;

void CUnsafeTextFormat::format(uint64_t capacity, const char* fmt, va_list args) {
  TQ_TRACE_SCOPE("tqcore::CUnsafeTextFormat::CUnsafeTextFormat");
  m_buf = CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
  CUnsafeBufferWriter w(m_buf);
  CExpected<char*> exp = w.charPtrAt(0);
  if (exp.isError()) {
    TQ_BUG_IF(exp.isError(), exp.error().message());
    return;
  }
  char* pOut = exp.get();
  // Numbers are written the same whatever locale the process adopted.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(cLocale);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (fmt == nullptr || std::vsnprintf(pOut, m_buf.capacityInBytes(), fmt, args) < 0) pOut[0] = '\0';
#pragma GCC diagnostic pop
  uselocale(previous);
  w.nopWrite(std::strlen(pOut) + 1);
}

CUnsafeTextFormat::operator char const*() const {
  const char* p = m_buf.isNIL() ? nullptr : CUnsafeBufferReader(m_buf).unsafeCStringAt(0);
  return p != nullptr ? p : "";
}

}  // namespace tqcore
