#pragma once
// Non-owning, read-only view of characters that live elsewhere. A view made from a C string
// counts its zero byte: the view of "abc" has length 4. `set` stores the count it is given.
#include <cstdint>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CBuffer;

class TQCORE_API CConstText {
 public:
  CConstText() : m_pStr(nullptr), m_szLen(0) {}
  CConstText(const char* pStrIn);
  // Views the buffer's readable bytes as a C string; a NIL buffer gives the empty view.
  CConstText(const CBuffer& bufIn);
  CConstText(const CConstText& other) = default;
  CConstText(CConstText&& other) noexcept : m_pStr(other.m_pStr), m_szLen(other.m_szLen) {
    other.m_pStr = nullptr;
    other.m_szLen = 0;
  }
  CConstText& operator=(const CConstText& other) = default;
  CConstText& operator=(CConstText&& other) noexcept {
    if (this != &other) {
      m_pStr = other.m_pStr;
      m_szLen = other.m_szLen;
      other.m_pStr = nullptr;
      other.m_szLen = 0;
    }
    return *this;
  }
  ~CConstText() {
    m_pStr = nullptr;
    m_szLen = 0;
  }

  // Rebinds the view: length = string length + 1, or 0 for a null pointer.
  CConstText& operator=(const char* pStrIn);
  // Stores p and n (0 for a null p); returns the stored count.
  CExpected<uint64_t> set(const char* p, uint64_t n) {
    m_pStr = p;
    m_szLen = (p != nullptr) ? n : 0;
    return m_szLen;
  }

  const char* cstring() const;
  uint64_t length() const;
  bool isEmpty() const;
  bool isNIL() const { return m_pStr == nullptr || m_szLen == 0; }
  bool operator==(const CConstText& other) const;
  bool operator!=(const CConstText& other) const { return !(*this == other); }

 private:
  void checkInvariant() const;

  const char* m_pStr;
  uint64_t m_szLen;
};

}  // namespace tqcore
