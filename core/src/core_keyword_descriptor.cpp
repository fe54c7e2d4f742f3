#include "core_keyword_descriptor.h"

#include <new>
#include <utility>

#include "core_abort.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_regex_engine.h"
#include "core_service.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_keyword_descriptor");

namespace tqcore {
namespace {

// Finds the first enumeration "enum[a|b|c]" in value, gives its alternatives ("a|b|c") and
// replaces it by "ENUM"; false, value untouched, when value has none.
bool TakeEnumeration(std::string& value, std::string& alternatives) {
  static const detail::CRegex enumeration("enum\\[([a-zA-Z0-9_\\|]+)\\]");
  detail::CRegexMatch match;
  if (!enumeration.search(value, match)) return false;
  alternatives = std::move(match.groups[1]);
  value.replace(match.position, match.length, "ENUM");
  return true;
}

}  // namespace

struct CKeywordDescriptor::Impl {
  std::vector<Entry> inputs;
  std::vector<Entry> outputs;
  std::vector<Entry> steps;  // name in field 1, text in field 3
};

CKeywordDescriptor::CKeywordDescriptor() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::CKeywordDescriptor");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CKeywordDescriptor::CKeywordDescriptor(const CKeywordDescriptor& other) : CKeywordDescriptor() {
  if (m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
}

CKeywordDescriptor::CKeywordDescriptor(CKeywordDescriptor&& other) noexcept : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
}

CKeywordDescriptor::~CKeywordDescriptor() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CKeywordDescriptor& CKeywordDescriptor::operator=(const CKeywordDescriptor& other) {
  if (this != &other && m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
  return *this;
}

CKeywordDescriptor& CKeywordDescriptor::operator=(CKeywordDescriptor&& other) noexcept {
  if (this == &other) return *this;
  delete m_pImpl;
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  return *this;
}

void CKeywordDescriptor::defineInput(const std::string& name, const std::string& type, const std::string& description,
                                     const std::string& field4, const std::string& field5, const std::string& field6) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::defineInput");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->inputs.emplace_back(name, type, description, field4, field5, field6);
}

void CKeywordDescriptor::defineOutput(const std::string& name, const std::string& type,
                                      const std::string& description, const std::string& field4,
                                      const std::string& field5, const std::string& field6) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::defineOutput");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->outputs.emplace_back(name, type, description, field4, field5, field6);
}

void CKeywordDescriptor::defineStep(const std::string& name, const std::string& text) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::defineStep");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->steps.emplace_back(name, "", text, "", "", "");
}

void CKeywordDescriptor::inputs(std::vector<Entry>& out) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::inputs");
  TQ_SERVICE_NEED_IMPL();
  out.insert(out.end(), m_pImpl->inputs.begin(), m_pImpl->inputs.end());
}

void CKeywordDescriptor::outputs(std::vector<Entry>& out) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::outputs");
  TQ_SERVICE_NEED_IMPL();
  out.insert(out.end(), m_pImpl->outputs.begin(), m_pImpl->outputs.end());
}

void CKeywordDescriptor::steps(std::vector<Step>& out) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::steps");
  TQ_SERVICE_NEED_IMPL();
  for (const Entry& e : m_pImpl->steps) out.emplace_back(std::get<0>(e), std::get<2>(e));
}

void CKeywordDescriptor::toProperties(CProperties& target) const {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::toProperties");
  TQ_SERVICE_NEED_IMPL();
  target.clear();
  auto store = [&](const char* kind, const std::string& name, const std::string& line) {
    const std::string strKey = join({kind, name}, ".");
    CExpected<uint64_t> written = PSet<std::string>(target, strKey, line);
    if (written.isError()) ___ct.logE(nullptr, "%s E=%s", "PSet<std::string>(pro,strKey,strLine)", written.error().message());
  };
  auto six = [](const Entry& e) {
    return join({std::get<0>(e), std::get<1>(e), std::get<2>(e), std::get<3>(e), std::get<4>(e), std::get<5>(e)}, "|");
  };
  for (const Entry& e : m_pImpl->inputs) store("input", std::get<0>(e), six(e));
  for (const Entry& e : m_pImpl->outputs) store("output", std::get<0>(e), six(e));
  for (const Entry& e : m_pImpl->steps) store("step", std::get<0>(e), join({std::get<0>(e), std::get<2>(e)}, "|"));
}

CExpected<bool> CKeywordDescriptor::fromProperties(const CProperties& source) {
  TQ_TRACE_SCOPE("tqcore::CKeywordDescriptor::fromProperties");
  TQ_SERVICE_NEED_IMPL(true);
  m_pImpl->inputs.clear();
  m_pImpl->outputs.clear();
  m_pImpl->steps.clear();
  std::vector<std::pair<std::string, uint32_t>> keys;
  source.keys(keys);
  for (const auto& k : keys) {
    std::string value = PGet<std::string>(source, k.first, "");
    std::string alternatives;
    const bool isEnum = TakeEnumeration(value, alternatives);
    const std::vector<std::string> parts = split(value, "\\|");
    auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    const Entry entry(part(0), isEnum ? "enum" : part(1), part(2), isEnum ? alternatives : part(3), part(4), part(5));
    if (k.first.rfind("input", 0) == 0)
      m_pImpl->inputs.push_back(entry);
    else if (k.first.rfind("output", 0) == 0)
      m_pImpl->outputs.push_back(entry);
    else if (k.first.rfind("step", 0) == 0)
      m_pImpl->steps.emplace_back(part(0), "", part(1), "", "", "");
  }
  return true;
}

}  // namespace tqcore
