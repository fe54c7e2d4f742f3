#pragma once
// What the parser facades share: the registry each family keeps of the parsers its
// CreateInstance made (DestroyInstance accepts only those; no lock, parsers are made and
// destroyed from one thread at a time), and the reader and buffer forms of parse.
#include <cstdint>
#include <map>
#include <new>
#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqcore {
class CProperties;
}

namespace tqcore::detail {

// The trace modules of the JSON and YAML sources, for the operations their facades share.
CCoreTraceModule& ParserJsonTraceModule();
CCoreTraceModule& ParserYamlTraceModule();

template <typename Base>
struct ParserRegistry {
  static std::map<intptr_t, Base*>& Map() {
    static std::map<intptr_t, Base*> gMap;
    return gMap;
  }

  // condition: the failed-allocation condition text of the family's CreateInstance.
  template <typename Impl>
  static Base& Create(const CProperties& properties, const CCoreTrace& ___ct, const char* condition) {
    Base* pParser = new (std::nothrow) Impl(properties);
    if (nullptr == pParser) {
      TQ_BUG(condition, "Could not allocate parser");
      throw std::bad_alloc();  // there is no parser to hand back
    }
    Map()[reinterpret_cast<intptr_t>(pParser)] = pParser;
    return *pParser;
  }

  static void Destroy(Base& parser, const CCoreTrace& ___ct) {
    auto& gMap = Map();
    TQ_BUG_IF(0 == gMap.count(reinterpret_cast<intptr_t>(&parser)), "Unallocated parser");
    if (0 == gMap.count(reinterpret_cast<intptr_t>(&parser))) return;
    gMap.erase(reinterpret_cast<intptr_t>(&parser));
    delete &parser;
  }
};

// parse(reader): the reader's bytes from offset 0 handed to parse(data, size).
template <typename Parser>
CExpected<uint64_t> ParseReaderForm(Parser& parser, CUnsafeBufferReader& reader, const CCoreTrace& ___ct) {
  if (reader.isNIL()) return TQ_ERROR("Input reader is NIL");
  return parser.parse(reader.unsafeCStringAt(0), reader.countInBytes());
}

// parse(buffer): an unchecked reader over the buffer handed to parse(reader).
template <typename Parser>
CExpected<uint64_t> ParseBufferForm(Parser& parser, const CBuffer& buffer, const CCoreTrace& ___ct) {
  if (buffer.isNIL()) return TQ_ERROR("Input buffer is NIL");
  CUnsafeBufferReader reader(buffer);
  return parser.parse(reader);
}

}  // namespace tqcore::detail
