#include "core_parser_text.h"

#include "core_parser_common.h"
#include "core_parser_json.h"
#include "core_parser_yaml.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_parser_text");

namespace tqcore {

template <typename Family>
CParserText<Family>::~CParserText() = default;

template <typename Family>
CExpected<uint64_t> CParserText<Family>::parse(CUnsafeBufferReader& reader) {
  TQ_TRACE_SCOPE_TEMPLATE("tqcore::CParserText", "parse");
  return detail::ParseReaderForm(*this, reader, ___ct);
}

template <typename Family>
CExpected<uint64_t> CParserText<Family>::parse(const CBuffer& buffer) {
  TQ_TRACE_SCOPE_TEMPLATE("tqcore::CParserText", "parse");
  return detail::ParseBufferForm(*this, buffer, ___ct);
}

template <typename Family>
void CParserText<Family>::DestroyInstance(Family& parser) {
  TQ_TRACE_SCOPE_TEMPLATE("tqcore::CParserText", "DestroyInstance");
  detail::ParserRegistry<Family>::Destroy(parser, ___ct);
}

template class CParserText<CParserJSON>;
template class CParserText<CParserYAML>;

}  // namespace tqcore
