#include "core_array_split_consttext.h"

#include <cstring>

#include "core_byte_string.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_array_split_consttext");

namespace tqcore {

namespace {
enum : uint32_t { kSP_AUTOMATON_SCAN = 0, kSP_AUTOMATON_EQUAL = 1 };
}

CExpected<uint64_t> Split(const CConstText& text, const CConstText& separator, CConstTextCells& cells) {
  TQ_TRACE_SCOPE("tqcore::Split");
  const char* pText = text.cstring();
  const char* pSep = separator.cstring();
  const uint64_t textLen = CByteString::Length(pText);
  const uint64_t sepLen = CByteString::Length(pSep);
  CConstText* out = cells.data();
  uint64_t k = 0;
  uint64_t cellStart = 0;

  // A completed separator at [matchStart, end) closes cell k; false when the cells are full.
  auto closeCell = [&](uint64_t matchStart, uint64_t end) {
    (void)out[k].set(pText + cellStart, matchStart - cellStart);
    cellStart = end;
    return ++k < kSPLIT_MAX_CELLS;
  };
  auto tooMany = [&] { return TQ_ERROR("Too many cells in text (more than 128000)"); };

  if (sepLen == 1) {
    // One-character separator: every occurrence completes at once.
    for (const char* p = static_cast<const char*>(std::memchr(pText, pSep[0], textLen)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, pSep[0], textLen - uint64_t(p + 1 - pText)))) {
      const uint64_t at = uint64_t(p - pText);
      if (!closeCell(at, at + 1)) return tooMany();
    }
  } else if (sepLen > 1) {
    uint32_t uAutoSt = kSP_AUTOMATON_SCAN;
    uint64_t matched = 0;
    uint64_t matchStart = 0;
    for (uint64_t i = 0; i < textLen;) {
      if (uAutoSt == kSP_AUTOMATON_SCAN) {
        if (pText[i] == pSep[0]) {
          matchStart = i;
          matched = 1;
          uAutoSt = kSP_AUTOMATON_EQUAL;
        }
        ++i;
      } else if (uAutoSt == kSP_AUTOMATON_EQUAL) {
        if (pText[i] == pSep[matched]) {
          ++i;
          if (++matched == sepLen) {
            uAutoSt = kSP_AUTOMATON_SCAN;
            if (!closeCell(matchStart, i)) return tooMany();
          }
        } else {
          uAutoSt = kSP_AUTOMATON_SCAN;  // examine the same character again
          matched = 0;
        }
      } else {
        TQ_BUG_IF((uAutoSt != kSP_AUTOMATON_SCAN) && (uAutoSt != kSP_AUTOMATON_EQUAL), "Invalid automata status assumed");
        return TQ_ERROR("Invalid automata status assumed");
      }
    }
  }
  (void)out[k].set(pText + cellStart, textLen - cellStart);
  return k + 1;
}

}  // namespace tqcore
