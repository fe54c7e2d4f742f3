#pragma once
// The shape the JSON and YAML reader facades share: made and destroyed only through the
// family's CreateInstance and DestroyInstance (each family keeps its own registry), and
// parsed from an unchecked reader, a buffer or bytes in memory.
#include <cstdint>
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

template <typename Family>
class TQCORE_API CParserText {
 public:
  // The family's only implementation; the properties are passed on and not read.
  static Family& CreateInstance(const CProperties& properties);
  // A parser missing from the family's registry is a bug report.
  static void DestroyInstance(Family& parser);

  CParserText(const CParserText&) = delete;
  CParserText& operator=(const CParserText&) = delete;
  virtual ~CParserText();
  virtual bool isNIL() const = 0;
  virtual void reset() = 0;
  // The reader's bytes from offset 0 ("Input reader is NIL" for a NIL reader).
  virtual CExpected<uint64_t> parse(CUnsafeBufferReader& reader);
  // An unchecked reader over the buffer ("Input buffer is NIL" for a NIL buffer).
  virtual CExpected<uint64_t> parse(const CBuffer& buffer);
  virtual CExpected<uint64_t> parse(const char* data, uint64_t size) = 0;

 protected:
  CParserText() = default;
};

class TQCORE_API CParserJSON;
class TQCORE_API CParserYAML;
template <>
TQCORE_API CParserJSON& CParserText<CParserJSON>::CreateInstance(const CProperties& properties);
template <>
TQCORE_API CParserYAML& CParserText<CParserYAML>::CreateInstance(const CProperties& properties);
extern template class CParserText<CParserJSON>;
extern template class CParserText<CParserYAML>;

}  // namespace tqcore
