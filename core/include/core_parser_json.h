#pragma once
// JSON reader facade: tells whether a text is well-formed JSON in the tokenizer's (jsmn,
// non-strict) sense and how many tokens it holds. parse(data, size) answers the number of
// tokens, or "Corrupted input", "Incomplete input" (the text ends inside an object, array or
// string), "Out of tokens", "Could not allocate token buffer".
#include <cstdint>
#include "core_parser_text.h"

namespace tqcore {

class TQCORE_API CParserJSON : public CParserText<CParserJSON> {
 public:
  // The largest number of tokens one text may hold (16-byte tokens in 256,000,000 bytes).
  static constexpr uint64_t kMAX_TOKENS = 16000000;
};

}  // namespace tqcore
