#pragma once
// Cuts a 256-byte text at a separator into a fixed array of 256-byte texts (file names into
// their dot-separated parts, header lines into words), without heap use.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core_array.h"
#include "core_const_text.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_text_auto.h"
#include "core_trace.h"

namespace tqcore {

// Each separator ends a part, stored at the next index (an empty part is counted and its entry
// left as it was); the text after the last separator is the last part; the result is the number
// of parts. A text in which no separator is passed (none, or only one as its last character)
// gives 1 and leaves entry 0 as it was; a final separator after earlier ones stays at the end of
// the last part. A part of more than 255 characters is an error; an index of N or more is the
// array's bug report, so callers with untrusted texts count the separators first.
template <size_t N>
CExpected<uint64_t> Split(const CAutoText<256>& text, const CConstText& separator, CArray<CAutoText<256>, N>& parts) {
  TQ_TRACE_MODULE("core_array_split_autotext_inlines");
  TQ_TRACE_SCOPE("tqcore::Split");
  const char* p = text.cstring();
  const uint64_t length = std::strlen(p);
  const char* sep = separator.cstring();
  const uint64_t sepLength = (nullptr == sep) ? 0 : std::strlen(sep);
  if (0 == sepLength) return uint64_t(1);
  uint64_t index = 0;
  uint64_t start = 0;
  auto store = [&](uint64_t from, uint64_t to) -> CExpected<uint64_t> {
    if (to - from > 255) return TQ_ERROR("Part is longer than 255 characters");
    if (to > from) parts.at(index) = std::string(p + from, to - from);
    return to - from;
  };
  uint64_t i = 0;
  while (i + sepLength <= length) {
    if (0 != std::memcmp(p + i, sep, sepLength)) {
      ++i;
      continue;
    }
    // A separator that ends the text is not cut off.
    if (i + sepLength == length) break;
    CExpected<uint64_t> exp = store(start, i);
    if (exp.isError()) return exp.error();
    ++index;
    i += sepLength;
    start = i;
  }
  if (0 == index) return uint64_t(1);
  CExpected<uint64_t> exp = store(start, length);
  if (exp.isError()) return exp.error();
  return index + 1;
}

}  // namespace tqcore
