#include "core_parser_text.h"

#include "core_parser_common.h"
#include "core_parser_json.h"
#include "core_parser_yaml.h"
#include "core_trace.h"

namespace tqcore {

namespace {
// Scope names of the shared operations, as each family's own, in the family's trace module.
template <typename Family>
struct ScopeNames;
template <>
struct ScopeNames<CParserJSON> {
  static CCoreTraceModule& Module() { return detail::ParserJsonTraceModule(); }
  static constexpr const char* kPARSE = "tqcore::CParserJSON::parse";
  static constexpr const char* kDESTROY = "tqcore::CParserJSON::DestroyInstance";
};
template <>
struct ScopeNames<CParserYAML> {
  static CCoreTraceModule& Module() { return detail::ParserYamlTraceModule(); }
  static constexpr const char* kPARSE = "tqcore::CParserYAML::parse";
  static constexpr const char* kDESTROY = "tqcore::CParserYAML::DestroyInstance";
};
}  // namespace

template <typename Family>
CParserText<Family>::~CParserText() = default;

template <typename Family>
CExpected<uint64_t> CParserText<Family>::parse(CUnsafeBufferReader& reader) {
  CCoreTrace ___ct(ScopeNames<Family>::kPARSE, ScopeNames<Family>::Module());
  return detail::ParseReaderForm(*this, reader, ___ct);
}

template <typename Family>
CExpected<uint64_t> CParserText<Family>::parse(const CBuffer& buffer) {
  CCoreTrace ___ct(ScopeNames<Family>::kPARSE, ScopeNames<Family>::Module());
  return detail::ParseBufferForm(*this, buffer, ___ct);
}

template <typename Family>
void CParserText<Family>::DestroyInstance(Family& parser) {
  CCoreTrace ___ct(ScopeNames<Family>::kDESTROY, ScopeNames<Family>::Module());
  detail::ParserRegistry<Family>::Destroy(parser, ___ct);
}

template class CParserText<CParserJSON>;
template class CParserText<CParserYAML>;

}  // namespace tqcore
