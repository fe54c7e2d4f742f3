#include "acc_statement_arguments_builder.h"

#include <new>
#include <unordered_map>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_format.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_text_heap.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("acc_statement_arguments_builder");

namespace tqacc {

struct CStatementArgumentsBuilder::Impl {
  using Slots = std::unordered_map<uint32_t, Slot>;
  std::vector<std::string> vErrors;
  Slots inputs;
  Slots outputs;
  Slots globals;
  tqcore::CProperties locals;

  void record(const std::string& message) {
    tqcore::cout << "ERROR: " << message.c_str() << "\n";
    vErrors.push_back(message);
  }
  template <typename... Args>
  void record(const char* format, Args... args) {
    char text[128];
    record(std::string(tqcore::TqF(text, sizeof(text), format, args...)));
  }
  void word(const tqcore::CCoreTrace& ___ct, const std::string& raw);
  void local(const std::string& name, const std::string& type, const std::string& value);
};

namespace {

// "@<lower-case letters>#<digits>" as a whole: the kind and the digits.
bool SlotReference(const std::string& name, std::string& kind, std::string& digits) {
  if (name.size() < 4 || '@' != name[0]) return false;
  size_t i = 1;
  while (i < name.size() && name[i] >= 'a' && name[i] <= 'z') ++i;
  if (1 == i || i >= name.size() || '#' != name[i]) return false;
  const size_t first = i + 1;
  if (first >= name.size()) return false;
  for (size_t d = first; d < name.size(); ++d)
    if (name[d] < '0' || name[d] > '9') return false;
  kind = name.substr(1, i - 1);
  digits = name.substr(first);
  return true;
}

}  // namespace

void CStatementArgumentsBuilder::Impl::word(const tqcore::CCoreTrace& ___ct, const std::string& raw) {
  const std::string text = tqcore::trim(raw);
  if (text.empty()) return;
  const std::vector<std::string> pair = tqcore::split(text, "=");
  if (pair.size() < 2) return record("%s: invalid pair", text.c_str());
  const std::string left = tqcore::trim(pair[0]);
  const std::string value = tqcore::trim(pair[1]);
  const std::vector<std::string> parts = tqcore::split(left, ":");
  if (parts.size() < 2) return record("%s is malformed", left.c_str());
  const std::string& name = parts[0];
  const std::string& type = parts[1];
  if (name.empty()) return record(std::string("empty name"));
  if (!tqcore::CTypes::Exists(type)) return record("%s: unknown type", type.c_str());
  std::string kind;
  std::string digits;
  if (!SlotReference(name, kind, digits)) return local(name, type, value);
  uint32_t number = 0xFFFFFFFFu;
  tqcore::CExpected<uint32_t> converted = tqcore::CByteString::CStringToUInt32(digits.c_str(), 10);
  if (converted.isError())
    ___ct.logE(nullptr, "%s E=%s", "tqcore::CByteString::CStringToUInt32(sm[2].str().c_str())",
               converted.error().messageOnly());
  else
    number = converted.get();
  Slots* slots = "global" == kind ? &globals : "input" == kind ? &inputs : "output" == kind ? &outputs : nullptr;
  if (nullptr == slots) return record("Unrecognized: %s", kind.c_str());
  if (!slots->emplace(number, Slot(type, value)).second) return record("Already set: %u", number);
}

void CStatementArgumentsBuilder::Impl::local(const std::string& name, const std::string& type,
                                             const std::string& value) {
  // An empty value has no text form and no global key; it is a mistake of the statement.
  if (value.empty()) return record("%s: empty value", name.c_str());
  tqcore::CExpected<bool> set = [&]() -> tqcore::CExpected<bool> {
    if ('@' != value.front()) return locals.setPropertyFromDescriptor(name, type, value, ",");
    // The global entry's own text ("uint64=7") decides the local's type.
    auto& store = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
    const std::string entry = store.get<std::string>(value.substr(1), std::string());
    return locals.setPropertyFromDescriptor(name + ":" + entry, ",");
  }();
  if (set.isError()) record(std::string(set.error().messageOnly()));
}

CStatementArgumentsBuilder::CStatementArgumentsBuilder() {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::CStatementArgumentsBuilder");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CStatementArgumentsBuilder::CStatementArgumentsBuilder(const CStatementArgumentsBuilder& other) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::CStatementArgumentsBuilder");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr != m_pImpl && nullptr != other.m_pImpl) *m_pImpl = *other.m_pImpl;
}

CStatementArgumentsBuilder::CStatementArgumentsBuilder(CStatementArgumentsBuilder&& other) noexcept
    : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
}

CStatementArgumentsBuilder& CStatementArgumentsBuilder::operator=(const CStatementArgumentsBuilder& other) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::operator=");
  if (this != &other && nullptr != m_pImpl && nullptr != other.m_pImpl) *m_pImpl = *other.m_pImpl;
  return *this;
}

CStatementArgumentsBuilder& CStatementArgumentsBuilder::operator=(CStatementArgumentsBuilder&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CStatementArgumentsBuilder::~CStatementArgumentsBuilder() { delete m_pImpl; }

void CStatementArgumentsBuilder::push(const std::string& text) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::push");
  push(tqcore::split(text, " "));
}

void CStatementArgumentsBuilder::push(const std::vector<std::string>& words) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::push");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  for (const std::string& w : words) m_pImpl->word(___ct, w);
}

void CStatementArgumentsBuilder::push(const tqcore::CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::push");
  TQ_BUG_IF(buffer.isNIL(), "NIL buffer !");
  if (buffer.isNIL()) return;
  TQ_BUG_IF(0 == buffer.countInBytes(), "Empty buffer !");
  if (0 == buffer.countInBytes()) return;
  tqcore::CUnsafeBufferReader reader(buffer);
  tqcore::CExpected<const char*> last = reader.charPtrAt(buffer.countInBytes() - 1);
  TQ_BUG_IF(last.isError(), "Impossible");
  if (last.isError()) return;
  TQ_BUG_IF(0 != *last.get(), "String is not NULL-TERMINATED !");
  if (0 != *last.get()) return;
  push(std::string(reader.unsafeCStringAt(0)));
}

tqcore::CExpected<bool> CStatementArgumentsBuilder::make() {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::make");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  const bool failed = !m_pImpl->vErrors.empty();
  for (const std::string& message : m_pImpl->vErrors) {
    auto [text, size] = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(text, size, "%s, E=[%s]\n", "tqacc::CStatementArgumentsBuilder::make", message.c_str()));
  }
  m_pImpl->vErrors.clear();
  if (failed) return TQ_ERROR("Bad command syntax");
  return true;
}

const std::vector<std::string>& CStatementArgumentsBuilder::errors() const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::errors");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl->vErrors;
}

namespace {
tqcore::CExpected<CStatementArgumentsBuilder::Slot> Find(const tqcore::CCoreTrace& ___ct,
                                                         const std::unordered_map<uint32_t, CStatementArgumentsBuilder::Slot>& slots,
                                                         uint64_t index) {
  const auto it = index > 0xFFFFFFFFull ? slots.end() : slots.find(static_cast<uint32_t>(index));
  if (slots.end() == it) return TQ_ERROR("Not found");
  return it->second;
}
}  // namespace

tqcore::CExpected<CStatementArgumentsBuilder::Slot> CStatementArgumentsBuilder::inp(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::inp");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return Find(___ct, m_pImpl->inputs, index);
}

tqcore::CExpected<CStatementArgumentsBuilder::Slot> CStatementArgumentsBuilder::out(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::out");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return Find(___ct, m_pImpl->outputs, index);
}

tqcore::CExpected<CStatementArgumentsBuilder::Slot> CStatementArgumentsBuilder::glo(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::glo");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return Find(___ct, m_pImpl->globals, index);
}

std::string CStatementArgumentsBuilder::global(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::global");
  tqcore::CExpected<Slot> slot = glo(index);
  if (slot.isError()) {
    ___ct.logE(nullptr, "%s E=%s", "glo(szIndex)", slot.error().messageOnly());
    return std::string();
  }
  return slot.get().second;
}

void CStatementArgumentsBuilder::globals(std::vector<std::pair<std::string, std::string>>&) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::globals");
}

void CStatementArgumentsBuilder::locals(std::vector<std::pair<std::string, std::string>>&) const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::locals");
}

const tqcore::CProperties& CStatementArgumentsBuilder::properties() const {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::properties");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl->locals;
}

tqcore::CProperties& CStatementArgumentsBuilder::properties() {
  TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::properties");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl->locals;
}

}  // namespace tqacc
