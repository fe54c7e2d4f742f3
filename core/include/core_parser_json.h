#pragma once
// JSON reader facade: tells whether a text is well-formed JSON in the tokenizer's (jsmn,
// non-strict) sense and how many tokens it holds. Made and destroyed only through
// CreateInstance and DestroyInstance.
#include <cstdint>
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CParserJSON {
 public:
  // The largest number of tokens one text may hold (16-byte tokens in 256,000,000 bytes).
  static constexpr uint64_t kMAX_TOKENS = 16000000;

  // The properties are not read.
  static CParserJSON& CreateInstance(const CProperties& properties);
  static void DestroyInstance(CParserJSON& parser);

  CParserJSON(const CParserJSON&) = delete;
  CParserJSON& operator=(const CParserJSON&) = delete;
  virtual ~CParserJSON();
  virtual bool isNIL() const = 0;
  virtual void reset() = 0;
  virtual CExpected<uint64_t> parse(CUnsafeBufferReader& reader);
  virtual CExpected<uint64_t> parse(const CBuffer& buffer);
  // The number of tokens, or "Corrupted input", "Incomplete input" (the text ends inside an
  // object, array or string), "Out of tokens", "Could not allocate token buffer".
  virtual CExpected<uint64_t> parse(const char* data, uint64_t size) = 0;

 protected:
  CParserJSON() = default;
};

}  // namespace tqcore
