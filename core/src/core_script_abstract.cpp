#include "core_script_abstract.h"

#include <new>
#include <unordered_map>
#include <utility>

#include "core_abort.h"
#include "core_trace.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include "core_regex_engine.h"

TQ_TRACE_MODULE("core_script_abstract");

namespace tqcore {

struct CAbstractScript::Impl {
  std::unordered_map<std::string, KeywordHandler> mHandlers;
  std::unordered_map<std::string, std::string> mHelp;
  std::unordered_map<std::string, CKeywordDescriptor> mDescriptors;
  const std::string strDefaultHelp = "No help";
  std::vector<Item> m_vScriptItems;
  uint64_t szCurrent = 0;
};

namespace {

// The implementation check every operation starts with; true when the object is unusable.
bool NoImpl(const void* m_pImpl, const CCoreTrace& ___ct) {
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return nullptr == m_pImpl;
}

// The slot declarations of a keyword's help text ("name:type=value"), as (name, type), in the
// order of the text.
std::vector<std::pair<std::string, std::string>> HelpSlots(const std::string& help) {
  static const detail::CRegex kSlot(R"(([a-zA-Z0-9_\-@#]+):([a-zA-Z0-9_<>]+)=[A-Za-z0-9_\-\.\[\],<>]+)");
  std::vector<std::pair<std::string, std::string>> slots;
  for (detail::CRegexMatch& slot : kSlot.searchAll(help)) slots.emplace_back(std::move(slot.groups[1]), std::move(slot.groups[2]));
  return slots;
}

// How a slot declaration of a help text enters the descriptor, by the slot name's prefix.
struct SlotRule {
  const char* prefix;  // null: any other name
  const char* description;
  bool bInput;
  bool bOutput;
};
constexpr SlotRule kSLOT_RULES[] = {
    {"@input#", "Input channel", true, false},
    {"@output#", "Output channel", false, true},
    {"@global#", "Global I/O", true, true},
    {nullptr, "Local input", true, false},
};

}  // namespace

CAbstractScript::CAbstractScript() {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::CAbstractScript");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CAbstractScript::~CAbstractScript() { delete m_pImpl; }

void CAbstractScript::optimize() {}

CExpected<uint64_t> CAbstractScript::load(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::load");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  if (buffer.isNIL()) return TQ_ERROR("Buffer is NIL");
  const char* pData = CUnsafeBufferReader(buffer).unsafeCStringAt(0);
  TQ_BUG_IF(nullptr == pData, "Pointer to data is NULL");
  if (nullptr == pData) return TQ_ERROR("Pointer to data is NULL");
  return load(pData, buffer.countInBytes());
}

void CAbstractScript::push(const Item& item) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::push");
  if (NoImpl(m_pImpl, ___ct)) return;
  m_pImpl->m_vScriptItems.push_back(item);
}

CAbstractScript::Item CAbstractScript::itemAt(uint64_t szIndex) const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::itemAt");
  if (NoImpl(m_pImpl, ___ct)) return Item{};
  TQ_BUG_IF(szIndex >= m_pImpl->m_vScriptItems.size(), "Out of range");
  if (szIndex >= m_pImpl->m_vScriptItems.size()) return Item{};
  return m_pImpl->m_vScriptItems[szIndex];
}

uint64_t CAbstractScript::count() const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::count");
  if (NoImpl(m_pImpl, ___ct)) return 0;
  return m_pImpl->m_vScriptItems.size();
}

uint64_t CAbstractScript::currentIndex() const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::currentIndex");
  if (NoImpl(m_pImpl, ___ct)) return 0;
  return m_pImpl->szCurrent;
}

void CAbstractScript::setCurrentIndex(uint64_t szIndex) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::setCurrentIndex");
  if (NoImpl(m_pImpl, ___ct)) return;
  m_pImpl->szCurrent = szIndex;
}

bool CAbstractScript::isTerminated() const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::isTerminated");
  if (NoImpl(m_pImpl, ___ct)) return true;
  return m_pImpl->szCurrent >= m_pImpl->m_vScriptItems.size();
}

void CAbstractScript::reset() {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::reset");
  if (NoImpl(m_pImpl, ___ct)) return;
  m_pImpl->m_vScriptItems.clear();
  m_pImpl->szCurrent = 0;
}

CExpected<uint64_t> CAbstractScript::executeOneStep() {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::executeOneStep");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  auto& items = m_pImpl->m_vScriptItems;
  if (items.empty()) return TQ_ERROR("No script");
  if (m_pImpl->szCurrent > items.size()) return TQ_ERROR("Invalid index");
  if (isTerminated()) return uint64_t{0};
  Item item = items[m_pImpl->szCurrent];
  auto found = keywordHandlerFor(item.strKeyword);
  if (found.isError()) return found.error();
  const KeywordHandler& handler = found.get();
  // A keyword registered with an empty handler is a failed step, not a stopped process.
  if (!handler) return TQ_ERROR("Keyword handler is empty");
  auto ran = handler(item);
  if (ran.isError()) return ran.error();
  items[m_pImpl->szCurrent] = item;
  if (0 != (item.uAction & kGO_NEXT_ITEM)) {
    ++m_pImpl->szCurrent;
    return (m_pImpl->szCurrent == items.size()) ? uint64_t{0} : m_pImpl->szCurrent;
  }
  if (0 != (item.uAction & kJUMP_TO_ITEM)) m_pImpl->szCurrent = item.uAction >> 32;
  return m_pImpl->szCurrent;
}

CExpected<bool> CAbstractScript::setKeywordHandler(const std::string& keyword, const KeywordHandler& handler) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::setKeywordHandler");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  if (keyword.empty()) return TQ_ERROR("Keyword is empty");
  auto it = m_pImpl->mHandlers.find(keyword);
  if (!handler && it != m_pImpl->mHandlers.end()) {
    m_pImpl->mHandlers.erase(it);
    return true;
  }
  if (it != m_pImpl->mHandlers.end()) return TQ_ERROR("Already here");
  m_pImpl->mHandlers.emplace(keyword, handler);
  m_pImpl->mHelp.emplace(keyword, "No help.");
  return true;
}

CExpected<CAbstractScript::KeywordHandler> CAbstractScript::keywordHandlerFor(const std::string& keyword) const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::keywordHandlerFor");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  if (keyword.empty()) return TQ_ERROR("Keyword is empty");
  auto it = m_pImpl->mHandlers.find(keyword);
  if (it == m_pImpl->mHandlers.end()) return TQ_ERROR("Not found");
  return it->second;
}

CExpected<bool> CAbstractScript::setKeywordHelp(const std::string& keyword, const std::string& help) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::setKeywordHelp");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  if (keyword.empty()) return TQ_ERROR("Keyword is empty");
  m_pImpl->mHelp.erase(keyword);
  CKeywordDescriptor descriptor;
  for (const auto& [name, type] : HelpSlots(help)) {
    for (const SlotRule& rule : kSLOT_RULES) {
      if (nullptr != rule.prefix && !StringBeginsWith(name, rule.prefix, 0)) continue;
      if (rule.bInput) descriptor.defineInput(name, type, rule.description, "", "", "");
      if (rule.bOutput) descriptor.defineOutput(name, type, rule.description, "", "", "");
      break;
    }
  }
  auto stored = setKeywordDescriptor(keyword, descriptor);
  if (stored.isError()) return stored.error();
  m_pImpl->mHelp[keyword] = help;
  return true;
}

const std::string& CAbstractScript::helpForKeyword(const std::string& keyword) const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::helpForKeyword");
  static const std::string kNoHelp = "No help";
  if (NoImpl(m_pImpl, ___ct)) return kNoHelp;
  auto it = m_pImpl->mHelp.find(keyword);
  return (it == m_pImpl->mHelp.end()) ? m_pImpl->strDefaultHelp : it->second;
}

CExpected<bool> CAbstractScript::setKeywordDescriptor(const std::string& keyword,
                                                      const CKeywordDescriptor& descriptor) {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::setKeywordDescriptor");
  if (NoImpl(m_pImpl, ___ct)) return TQ_ERROR("Implementation is NULL");
  if (keyword.empty()) return TQ_ERROR("Keyword is empty");
  m_pImpl->mDescriptors.erase(keyword);
  m_pImpl->mDescriptors.emplace(keyword, descriptor);
  return true;
}

CKeywordDescriptor CAbstractScript::descriptorForKeyword(const std::string& keyword) const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::descriptorForKeyword");
  if (NoImpl(m_pImpl, ___ct)) return CKeywordDescriptor();
  auto it = m_pImpl->mDescriptors.find(keyword);
  return (it == m_pImpl->mDescriptors.end()) ? CKeywordDescriptor() : it->second;
}

void CAbstractScript::enumerate(const std::function<void(const std::string&)>& callback) const {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::enumerate");
  if (NoImpl(m_pImpl, ___ct) || !callback) return;
  for (const auto& entry : m_pImpl->mHandlers) callback(entry.first);
}

void CAbstractScript::removeAllKeywords() {
  TQ_TRACE_SCOPE("tqcore::CAbstractScript::removeAllKeywords");
  if (NoImpl(m_pImpl, ___ct)) return;
  m_pImpl->mHandlers.clear();
  m_pImpl->mHelp.clear();
  m_pImpl->mDescriptors.clear();
}

}  // namespace tqcore
