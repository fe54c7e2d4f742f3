#pragma once
// C strings and byte strings: number conversions, measuring, comparing, trimming and editing,
// plus the hash of string keys used by the property set's key map.
#include <cstdint>
#include <string>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CBuffer;

// Hash of std::string keys: CRC-32C accumulation over 8-byte words (no inversion).
struct TQCORE_API SStringHash {
  uint64_t operator()(const std::string& s) const noexcept;
};

namespace detail {
// CRC-32C (reflected Castagnoli polynomial, as the SSE4.2 crc32 instruction) of n bytes from the
// given state, without final inversion; the hardware instruction is used when the processor has it.
TQCORE_API uint32_t Crc32cUpdate(uint32_t state, const unsigned char* p, size_t n) noexcept;
}  // namespace detail

// Static toolbox; the class holds no data. A source length of 0 means "up to the zero byte".
// White space is the six characters of isspace() in the "C" locale.
class TQCORE_API CByteString {
 public:
  CByteString() = default;
  CByteString(const CByteString&) = default;
  CByteString& operator=(const CByteString&) { return *this; }
  CByteString& operator=(CByteString&&) { return *this; }

  // strtol/strtoll/strtoul/strtoull/strtof/strtod rules in the "C" locale; a 32-bit result
  // saturates like a 32-bit long. No digit read: an error whose message is the text.
  static CExpected<int32_t> CStringToInt32(const char* pIn, unsigned base);
  static CExpected<int64_t> CStringToInt64(const char* pIn, unsigned base);
  static CExpected<uint32_t> CStringToUInt32(const char* pIn, unsigned base);
  static CExpected<uint64_t> CStringToUInt64(const char* pIn, unsigned base);
  static CExpected<float> CStringToReal32(const char* pIn);
  static CExpected<double> CStringToReal64(const char* pIn);

  // Characters before the first zero byte, never more than max (negative: 2147483647).
  // Never reads past the zero byte or past max characters.
  static uint64_t Length(const char* s, int max = -1);
  // strcmp(a, b); the counts are accepted and not used.
  static int Compare(const char* pA, uint64_t la, const char* pB, uint64_t lb);
  static int Compare(const char* pA, const char* pB);
  static void Copy(char* pDst, uint64_t dstSize, const char* pSrc, uint64_t srcCount);
  static void Clear(char* pDst, uint64_t n);
  static void Set(char* pDst, char c, uint64_t n);
  static void LightClear(char* pDst, uint64_t szDstSize);

  // Replaces every `from` among the first n bytes by `to`; returns the replacements.
  static uint64_t Replace(char* pSrc, uint64_t n, char from, char to);
  // Writes src into out with runs of c reduced to one c; returns out's count.
  static uint64_t Compact(CBuffer& out, const char* pSrc, uint64_t n, char c);
  // Appends to out every character of src not in pRemoveList; returns out's count.
  static uint64_t Filter(CBuffer& out, const char* pSrc, uint64_t n, const char* pRemoveList);
  static uint64_t Filter(CBuffer& out, const CBuffer& in, const char* pRemoveList);
  // First non-white character of the n characters (or their end); remaining = n - skipped.
  // An empty string gives nullptr and leaves remaining untouched.
  static const char* LTrim(const char* pSrc, uint64_t n, uint64_t* pRemaining);
  // Copies src into out without trailing white space; returns the resulting length.
  static uint64_t RTrim(CBuffer& out, const char* pSrc, uint64_t n);
  // Copies src into out without leading and trailing white space; all-white text returns 0
  // and leaves out untouched.
  static uint64_t Trim(CBuffer& out, const char* pSrc, uint64_t n);
};

// mode 1: compare after tolower; any other mode: exact bytes. Empty texts give false.
TQCORE_API bool StringBeginsWith(const std::string& s, const std::string& prefix, unsigned mode);
TQCORE_API bool StringEndsWith(const std::string& s, const std::string& suffix, unsigned mode);
// Removes every occurrence of what, repeatedly, until none is left.
TQCORE_API std::string SubStringRemove(const std::string& s, const std::string& what);
// Replaces every occurrence of what by with, left to right, without overlaps.
TQCORE_API std::string SubStringReplace(const std::string& s, const std::string& what, const std::string& with);

// The six white-space characters of the "C" locale (zero and bytes >= 128 are not).
inline bool IsCWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace tqcore
