#include "core_parser_yaml.h"

#include "core_impl_alloc.h"
#include "core_parser_common.h"

TQ_TRACE_MODULE("core_parser_yaml");

namespace tqcore {

CCoreTraceModule& detail::ParserYamlTraceModule() { return ___cm; }

namespace {

class CParserYAML_C : public CParserYAML {
 public:
  explicit CParserYAML_C(const CProperties&) {
    TQ_TRACE_SCOPE("tqcore::CParserYAML_C::CParserYAML_C");
    m_pImpl = detail::NewImpl<Impl>(___ct, __LINE__);
    TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  }
  ~CParserYAML_C() override { detail::DeleteImpl(m_pImpl); }
  using CParserYAML::parse;
  bool isNIL() const override { return nullptr == m_pImpl; }
  void reset() override {}
  CExpected<uint64_t> parse(const char*, uint64_t) override {
    TQ_TRACE_SCOPE("tqcore::CParserYAML_C::parse");
    return uint64_t{0};
  }

 private:
  struct Impl {
    char cReserved;
  };
  Impl* m_pImpl = nullptr;
};

}  // namespace

template <>
CParserYAML& CParserText<CParserYAML>::CreateInstance(const CProperties& properties) {
  TQ_TRACE_SCOPE("tqcore::CParserYAML::CreateInstance");
  return detail::ParserRegistry<CParserYAML>::Create<CParserYAML_C>(properties, ___ct, "nullptr == pYaML");
}

}  // namespace tqcore
