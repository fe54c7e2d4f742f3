#include "core_byte_string.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <locale.h>

#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_byte_string");

namespace tqcore {

namespace {

// Every conversion runs in the "C" locale, whatever locale the process adopted.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Null check and zero-length convention of the editing functions: false when there is
// nothing to do (null or empty source); n becomes the measured length when it was 0.
bool SourceLength(const CCoreTrace& scope, unsigned line, const char* pSrc, uint64_t& n) {
  TQ_BUG_IF_AT(scope, line, nullptr == pSrc, "Input string pointer is NULL");
  if (pSrc == nullptr) return false;
  if (n == 0) n = CByteString::Length(pSrc);
  return n != 0;
}

bool FirstNonSpaceIsMinus(const char* p) {
  while (IsCWhiteSpace(*p)) ++p;
  return *p == '-';
}

// One conversion: `read` is the C library routine (in the "C" locale), `narrow` turns its
// raw result and overflow flag into the result type. No digit read: the text is the error.
template <typename R, typename Read, typename Narrow>
CExpected<R> Convert(const CCoreTrace& scope, unsigned line, const char* pIn, Read read, Narrow narrow) {
  TQ_BUG_IF_AT(scope, line, nullptr == pIn, "Cannot convert NULL strings");
  if (nullptr == pIn) return TQ_ERROR_AT(scope, line, "Cannot convert NULL strings");
  char* pEnd = nullptr;
  errno = 0;
  const auto raw = read(pIn, &pEnd);
  const bool overflow = (errno == ERANGE);
  if (errno == EINVAL) return TQ_ERROR_AT(scope, line, "Invalid number base");
  // The error names the text that is no number; an empty text says so instead of nothing.
  if (pEnd == pIn) return TQ_ERROR_AT(scope, line, *pIn != 0 ? pIn : "Empty text is not a number");
  return narrow(raw, overflow);
}

// Bases are 0 (automatic) or 2 to 36; any other is refused here rather than left to the C
// library, which reads nothing and may still report no error.
bool ValidBase(unsigned base) { return base == 0 || (base >= 2 && base <= 36); }
template <typename R, R (*kRead)(const char*, char**, int, locale_t)>
auto ReadInteger(unsigned base) {
  return [base](const char* p, char** e) -> R {
    if (!ValidBase(base)) {
      errno = EINVAL;
      *e = const_cast<char*>(p);
      return 0;
    }
    return kRead(p, e, int(base), CLocale());
  };
}
auto ReadSigned(unsigned base) { return ReadInteger<long long, strtoll_l>(base); }
auto ReadUnsigned(unsigned base) { return ReadInteger<unsigned long long, strtoull_l>(base); }
template <typename T>
T Same(T v, bool) {
  return v;
}

}  // namespace

// The 32-bit integer conversions keep the results of a 32-bit long: they saturate at the
// 32-bit limits, and a negative text read as unsigned wraps within 32 bits.
CExpected<int32_t> CByteString::CStringToInt32(const char* pIn, unsigned base) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToInt32");
  return Convert<int32_t>(___ct, __LINE__, pIn, ReadSigned(base), [](long long v, bool) {
    return v > INT32_MAX ? int32_t(INT32_MAX) : v < INT32_MIN ? int32_t(INT32_MIN) : int32_t(v);
  });
}

CExpected<int64_t> CByteString::CStringToInt64(const char* pIn, unsigned base) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToInt64");
  return Convert<int64_t>(___ct, __LINE__, pIn, ReadSigned(base), Same<long long>);
}

CExpected<uint32_t> CByteString::CStringToUInt32(const char* pIn, unsigned base) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToUInt32");
  return Convert<uint32_t>(___ct, __LINE__, pIn, ReadUnsigned(base), [pIn](unsigned long long v, bool overflow) {
    if (overflow) return uint32_t(UINT32_MAX);
    // strtoull negated the magnitude in 64 bits; redo that in 32 bits after the range check.
    const bool negative = FirstNonSpaceIsMinus(pIn);
    const unsigned long long magnitude = negative ? 0ull - v : v;
    if (magnitude > UINT32_MAX) return uint32_t(UINT32_MAX);
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
  });
}

CExpected<uint64_t> CByteString::CStringToUInt64(const char* pIn, unsigned base) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToUInt64");
  return Convert<uint64_t>(___ct, __LINE__, pIn, ReadUnsigned(base), Same<unsigned long long>);
}

CExpected<float> CByteString::CStringToReal32(const char* pIn) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToReal32");
  return Convert<float>(___ct, __LINE__, pIn, [](const char* p, char** e) { return strtof_l(p, e, CLocale()); },
                        Same<float>);
}

CExpected<double> CByteString::CStringToReal64(const char* pIn) {
  TQ_TRACE_SCOPE("tqcore::CByteString::CStringToReal64");
  return Convert<double>(___ct, __LINE__, pIn, [](const char* p, char** e) { return strtod_l(p, e, CLocale()); },
                         Same<double>);
}

uint64_t CByteString::Length(const char* s, int max) {
  if (s == nullptr || max == 0) return 0;
  const size_t limit = max < 0 ? size_t(INT_MAX) : size_t(max);
  return ::strnlen(s, limit);
}

int CByteString::Compare(const char* pA, uint64_t, const char* pB, uint64_t) {
  TQ_TRACE_SCOPE("tqcore::CByteString::Compare");
  TQ_BUG_IF(nullptr == pA, "Cannot compare NULL strings");
  TQ_BUG_IF(nullptr == pB, "Cannot compare NULL strings");
  if (pA == nullptr || pB == nullptr) return (pA == pB) ? 0 : (pA == nullptr ? -1 : 1);
  return std::strcmp(pA, pB);
}

int CByteString::Compare(const char* pA, const char* pB) { return Compare(pA, Length(pA), pB, Length(pB)); }

void CByteString::LightClear(char* pDst, uint64_t szDstSize) {
  TQ_TRACE_SCOPE("tqcore::CByteString::LightClear");
  TQ_BUG_IF(nullptr == pDst, "Destination cannot be NULL");
  TQ_BUG_IF(0 == szDstSize, "Destination size should not be 0");
  if (pDst != nullptr && szDstSize != 0) pDst[0] = '\0';
}

uint64_t CByteString::Replace(char* pSrc, uint64_t n, char from, char to) {
  TQ_TRACE_SCOPE("tqcore::CByteString::Replace");
  if (!SourceLength(___ct, __LINE__, pSrc, n)) return 0;
  uint64_t replaced = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (pSrc[i] == from) {
      pSrc[i] = to;
      ++replaced;
    }
  }
  return replaced;
}

const char* CByteString::LTrim(const char* pSrc, uint64_t n, uint64_t* pRemaining) {
  TQ_TRACE_SCOPE("tqcore::CByteString::LTrim");
  if (!SourceLength(___ct, __LINE__, pSrc, n)) return nullptr;
  uint64_t skipped = 0;
  while (skipped < n && IsCWhiteSpace(pSrc[skipped])) ++skipped;
  if (pRemaining != nullptr) *pRemaining = n - skipped;
  return pSrc + skipped;
}

void CByteString::Copy(char* pDst, uint64_t dstSize, const char* pSrc, uint64_t srcCount) {
  CMemory::Copy(pDst, dstSize, pSrc, srcCount);
}

void CByteString::Clear(char* pDst, uint64_t n) { CMemory::Zero(pDst, n); }

void CByteString::Set(char* pDst, char c, uint64_t n) { CMemory::PSet(pDst, static_cast<unsigned char>(c), n); }

namespace {

// Appends like a run of single appends: what fits is written, and the first append that
// starts at the capacity is a bug report with the writer's error.
void AppendEach(CBufferWriter& w, const char* p, uint64_t n, const CCoreTrace& scope, unsigned line) {
  uint64_t done = 0;
  while (done < n) {
    CExpected<uint64_t> exp = w.writeBytesAt(w.countInBytes(), p + done, n - done);
    if (exp.isError()) {
      TQ_BUG_IF_AT(scope, line, exp.isError(), exp.error().message());
      return;
    }
    done += exp.get();
  }
}

}  // namespace

uint64_t CByteString::Compact(CBuffer& out, const char* pSrc, uint64_t n, char c) {
  TQ_TRACE_SCOPE("tqcore::CByteString::Compact");
  if (!SourceLength(___ct, __LINE__, pSrc, n)) return 0;
  CBufferWriter w(out);
  w.clear().zeroize();
  std::string compacted;
  compacted.reserve(n);
  bool lastWasC = false;
  for (uint64_t i = 0; i < n; ++i) {
    if (pSrc[i] != c) {
      compacted += pSrc[i];
      lastWasC = false;
    } else if (!lastWasC) {
      compacted += c;
      lastWasC = true;
    }
  }
  AppendEach(w, compacted.data(), compacted.size(), ___ct, __LINE__);
  return out.countInBytes();
}

uint64_t CByteString::Filter(CBuffer& out, const char* pSrc, uint64_t n, const char* pRemoveList) {
  TQ_TRACE_SCOPE("tqcore::CByteString::Filter");
  TQ_BUG_IF(nullptr == pSrc, "Input pointer is NULL");
  TQ_BUG_IF(nullptr == pRemoveList, "List pointer is NULL");
  if (pSrc == nullptr || pRemoveList == nullptr || pRemoveList[0] == '\0' || out.isNIL()) return 0;
  if (n == 0) n = Length(pSrc);
  if (n == 0) return out.countInBytes();
  bool removed[256] = {};
  for (const char* r = pRemoveList; *r != '\0'; ++r) removed[static_cast<unsigned char>(*r)] = true;
  std::string kept;
  kept.reserve(n);
  for (uint64_t i = 0; i < n; ++i)
    if (!removed[static_cast<unsigned char>(pSrc[i])]) kept += pSrc[i];
  CBufferWriter w(out);
  AppendEach(w, kept.data(), kept.size(), ___ct, __LINE__);
  return out.countInBytes();
}

uint64_t CByteString::Filter(CBuffer& out, const CBuffer& in, const char* pRemoveList) {
  if (in.isNIL()) return 0;
  CUnsafeBufferReader r(in);
  const char* p = r.unsafeCStringAt(0);
  return p == nullptr ? 0 : Filter(out, p, in.countInBytes(), pRemoveList);
}

uint64_t CByteString::RTrim(CBuffer& out, const char* pSrc, uint64_t n) {
  TQ_TRACE_SCOPE("tqcore::CByteString::RTrim");
  if (!SourceLength(___ct, __LINE__, pSrc, n)) return 0;
  CUnsafeBufferWriter w(out);
  w.clear();
  AppendEach(w, pSrc, Length(pSrc), ___ct, __LINE__);
  AppendEach(w, "", 1, ___ct, __LINE__);
  const uint64_t szSrcSize = n;
  const uint64_t j = n - 1;
  TQ_BUG_IF(j >= out.capacityInBytes(), "Overrun on index");
  TQ_BUG_IF(szSrcSize >= out.capacityInBytes(), "Overrun on size");
  char* pOut = w.unsafeCStringAt(0);
  if (pOut == nullptr || szSrcSize >= out.capacityInBytes()) return 0;
  // Down to index 0: a text made only of white space becomes empty.
  for (uint64_t i = j + 1; i-- > 0 && IsCWhiteSpace(pOut[i]);) pOut[i] = '\0';
  return Length(pOut, int(std::min<uint64_t>(out.capacityInBytes(), INT_MAX)));
}

uint64_t CByteString::Trim(CBuffer& out, const char* pSrc, uint64_t n) {
  TQ_TRACE_SCOPE("tqcore::CByteString::Trim");
  if (!SourceLength(___ct, __LINE__, pSrc, n)) return 0;
  uint64_t remaining = 0;
  const char* pLT = LTrim(pSrc, n, &remaining);
  TQ_BUG_IF(nullptr == pLT, "LTrim returned NULL");
  if (pLT == nullptr || remaining == 0) return 0;
  return RTrim(out, pLT, 0);
}

namespace {

bool SameChars(const char* a, const char* b, size_t n, unsigned mode) {
  if (mode != 1) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool StringBeginsWith(const std::string& s, const std::string& prefix, unsigned mode) {
  if (s.empty() || prefix.empty() || prefix.size() > s.size()) return false;
  return SameChars(s.data(), prefix.data(), prefix.size(), mode);
}

bool StringEndsWith(const std::string& s, const std::string& suffix, unsigned mode) {
  if (s.empty() || suffix.empty() || suffix.size() > s.size()) return false;
  return SameChars(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size(), mode);
}

std::string SubStringRemove(const std::string& s, const std::string& what) {
  std::string out = s;
  if (what.empty()) return out;
  for (size_t pos = out.find(what); pos != std::string::npos; pos = out.find(what)) out.erase(pos, what.size());
  return out;
}

std::string SubStringReplace(const std::string& s, const std::string& what, const std::string& with) {
  std::string out = s;
  if (what.empty()) return out;
  for (size_t pos = out.find(what); pos != std::string::npos; pos = out.find(what, pos + with.size()))
    out.replace(pos, what.size(), with);
  return out;
}

// ---- SStringHash: CRC-32C (reflected 0x1EDC6F41, as the SSE4.2 crc32 instruction) ----

namespace {

constexpr uint64_t kHashStart = 0xCAC0DEEA1234AFF0ull;

struct Crc32cTable {
  uint32_t t[256];
  constexpr Crc32cTable() : t{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0x82F63B78u : (c >> 1);
      t[i] = c;
    }
  }
};
constexpr Crc32cTable kCrc32c;

uint32_t Crc32cSoftware(uint32_t crc, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = kCrc32c.t[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t crc, const unsigned char* p, size_t n) {
  uint64_t h = crc;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = __builtin_ia32_crc32di(h, w);
    p += 8;
    n -= 8;
  }
  uint32_t c = static_cast<uint32_t>(h);
  if (n >= 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    c = __builtin_ia32_crc32si(c, w);
    p += 4;
    n -= 4;
  }
  while (n-- > 0) c = __builtin_ia32_crc32qi(c, *p++);
  return c;
}
const bool kHasSse42 = __builtin_cpu_supports("sse4.2");
#endif

}  // namespace

uint32_t detail::Crc32cUpdate(uint32_t state, const unsigned char* p, size_t n) noexcept {
#if defined(__x86_64__)
  if (kHasSse42) return Crc32cHardware(state, p, n);
#endif
  return Crc32cSoftware(state, p, n);
}

uint64_t SStringHash::operator()(const std::string& s) const noexcept {
  if (s.empty()) return kHashStart;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return detail::Crc32cUpdate(static_cast<uint32_t>(kHashStart), p, s.size());
}

}  // namespace tqcore
