#include "core_parser_json.h"

#define JSMN_STATIC
#include <jsmn.h>

#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_parser_common.h"

TQ_TRACE_MODULE("core_parser_json");

namespace tqcore {

CCoreTraceModule& detail::ParserJsonTraceModule() { return ___cm; }

namespace {

class CParserJSON_JSMN : public CParserJSON {
 public:
  explicit CParserJSON_JSMN(const CProperties&) {}
  using CParserJSON::parse;
  bool isNIL() const override { return false; }
  void reset() override {}
  CExpected<uint64_t> parse(const char* data, uint64_t size) override;
};

static_assert(sizeof(jsmntok_t) == 16, "tokens of 16 bytes");

// jsmn's answer as the parser's result.
CExpected<uint64_t> TokenizerResult(int iResult, const CCoreTrace& ___ct) {
  switch (iResult) {
    case JSMN_ERROR_INVAL:
      return TQ_ERROR("Corrupted input");
    case JSMN_ERROR_PART:
      return TQ_ERROR("Incomplete input");
    case JSMN_ERROR_NOMEM:
      return TQ_ERROR("Out of tokens");
    default:
      return static_cast<uint64_t>(iResult);
  }
}

CExpected<uint64_t> CParserJSON_JSMN::parse(const char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CParserJSON_JSMN::parse");
  // Count first, so that the token area is as large as this text needs. Counting alone
  // does not match brackets or notice an unclosed object, so the tokenizing pass decides.
  jsmn_parser counter;
  jsmn_init(&counter);
  auto counted = TokenizerResult(jsmn_parse(&counter, data, size, nullptr, 0), ___ct);
  if (counted.isError()) return counted.error();
  const uint64_t szTokens = counted.get();
  if (0 == szTokens) return uint64_t{0};
  if (szTokens > kMAX_TOKENS) return TQ_ERROR("Out of tokens");

  CHeapBuffer area = CHeapBuffer::Create(szTokens * sizeof(jsmntok_t), 0, ___ct, __LINE__);
  if (area.isNIL()) return TQ_ERROR("Could not allocate token buffer");
  CUnsafeBufferWriter writer(area);
  writer.clear();
  writer.zeroize();
  auto* pTokens = reinterpret_cast<jsmntok_t*>(writer.unsafeCStringAt(0));
  const auto uLimit = static_cast<unsigned int>(area.capacityInBytes() / sizeof(jsmntok_t));

  jsmn_parser parser;
  jsmn_init(&parser);
  auto tokenized = TokenizerResult(jsmn_parse(&parser, data, size, pTokens, uLimit), ___ct);
  if (tokenized.isError()) return tokenized.error();
  const uint64_t szFound = tokenized.get();
  for (uint64_t i = 0; i < szFound; ++i) {
    switch (pTokens[i].type) {
      case JSMN_OBJECT:
      case JSMN_ARRAY:
      case JSMN_STRING:
      case JSMN_PRIMITIVE:
        break;
      default:
        TQ_BUG("true", "Invalid JSMN primitive token type");
        break;
    }
  }
  return szFound;
}

}  // namespace

template <>
CParserJSON& CParserText<CParserJSON>::CreateInstance(const CProperties& properties) {
  TQ_TRACE_SCOPE("tqcore::CParserJSON::CreateInstance");
  return detail::ParserRegistry<CParserJSON>::Create<CParserJSON_JSMN>(properties, ___ct, "nullptr == pXML");
}

}  // namespace tqcore
