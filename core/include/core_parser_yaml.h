#pragma once
// YAML reader facade, shaped like the JSON one. Its only implementation reads nothing: every
// text is accepted and answers 0.
#include <cstdint>
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CParserYAML {
 public:
  static CParserYAML& CreateInstance(const CProperties& properties);
  static void DestroyInstance(CParserYAML& parser);

  CParserYAML(const CParserYAML&) = delete;
  CParserYAML& operator=(const CParserYAML&) = delete;
  virtual ~CParserYAML();
  virtual bool isNIL() const = 0;
  virtual void reset() = 0;
  virtual CExpected<uint64_t> parse(CUnsafeBufferReader& reader);
  virtual CExpected<uint64_t> parse(const CBuffer& buffer);
  virtual CExpected<uint64_t> parse(const char* data, uint64_t size) = 0;

 protected:
  CParserYAML() = default;
};

}  // namespace tqcore
