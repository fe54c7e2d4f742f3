#include "core_const_text.h"

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include <algorithm>
#include <climits>
#include "core_trace.h"

TQ_TRACE_MODULE("core_const_text");

namespace tqcore {

CConstText::CConstText(const char* pStrIn) : m_pStr(nullptr), m_szLen(0) {
  TQ_TRACE_SCOPE("tqcore::CConstText::CConstText");
  TQ_BUG_IF(nullptr == pStrIn, "A simple string shall not be constructed on NULL C-string");
  if (pStrIn == nullptr) return;
  m_pStr = pStrIn;
  m_szLen = CByteString::Length(pStrIn) + 1;
}

CConstText::CConstText(const CBuffer& bufIn) : m_pStr(nullptr), m_szLen(0) {
  TQ_TRACE_SCOPE("tqcore::CConstText::CConstText");
  if (bufIn.isNIL() || !bufIn.isValid()) return;
  const char* p = CUnsafeBufferReader(bufIn).unsafeCStringAt(0);
  if (p == nullptr) {
    TQ_BUG("nullptr == bufIn.readable()", "Unexpected NULL pointer in buffer");
    return;
  }
  m_pStr = p;
  // Measured within the buffer: a buffer without a zero byte is not read past its end.
  m_szLen = CByteString::Length(p, int(std::min<uint64_t>(bufIn.capacityInBytes(), INT_MAX))) + 1;
}

CConstText& CConstText::operator=(const char* pStrIn) {
  m_pStr = pStrIn;
  m_szLen = (pStrIn != nullptr) ? CByteString::Length(pStrIn) + 1 : 0;
  return *this;
}

const char* CConstText::cstring() const {
  TQ_TRACE_SCOPE("tqcore::CConstText::cstring");
  TQ_BUG_IF(nullptr == m_pStr, "Return of NULL string pointer is forbidden");
  TQ_BUG_IF(0 == m_szLen, "Return of 0 sized string pointer is forbidden");
  // After a returning handler a null view reads as the empty text, never as a null pointer.
  return (m_pStr != nullptr) ? m_pStr : "";
}

void CConstText::checkInvariant() const {
  if ((0 != m_szLen) && (nullptr == m_pStr)) {
    TQ_TRACE_SCOPE("tqcore::CConstText::checkInvariant");
    TQ_BUG_IF((0 != m_szLen) && (nullptr == m_pStr), "A simple string shall not have nullptr content and size != 0");
  }
}

uint64_t CConstText::length() const {
  checkInvariant();
  return m_szLen;
}

bool CConstText::isEmpty() const {
  checkInvariant();
  return m_pStr == nullptr || m_szLen == 0 || (m_szLen == 1 && m_pStr[0] == '\0');
}

bool CConstText::operator==(const CConstText& other) const {
  if (m_pStr == nullptr || other.m_pStr == nullptr) return false;
  if (m_szLen != 0 && m_szLen != other.m_szLen) return false;
  return CByteString::Compare(m_pStr, other.m_pStr) == 0;
}

}  // namespace tqcore
