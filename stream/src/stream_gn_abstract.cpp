#include "stream_gn_abstract.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <set>

#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "stream_graph_pin_rw.h"

TQ_TRACE_MODULE("stream_gn_abstract");

namespace tqstream {

namespace {

CGraphNodeAbstract::Pin MakeTriggerPin(uint8_t dir, const std::string& name) {
  CGraphNodeAbstract::Pin pin;
  pin.btDir = dir;
  pin.strName = name;
  pin.strType = tqcore::GetPublicTypeName<bool>();
  pin.bTrigger = true;
  return pin;
}

CGraphNodeAbstract::Pin& NilPin() {
  static CGraphNodeAbstract::Pin nil;
  nil = CGraphNodeAbstract::Pin();  // callers must not modify it; undo any change all the same
  return nil;
}

bool ValidDir(unsigned char dir) { return 'I' == dir || 'O' == dir || 0 == dir; }

}  // namespace

struct CGraphNodeAbstract::Impl {
  ID id = kINVALID_ID;
  tqcore::CProperties control;
  tqcore::CProperties globals;
  tqcore::CProperties data;
  std::map<std::string, Pin> inputs;
  std::map<std::string, Pin> outputs;
  std::vector<Pin> inputList;
  std::vector<Pin> outputList;
  bool bNIL = true;
  // One byte read whole: status mirroring reads it from another thread while the node runs.
  std::atomic<uint8_t> status{UNDEFINED};
  int32_t refCount = 0;
  std::set<ChangeConsumer*> notified;
  std::string uniqueTag;
  Pin triggerIn = MakeTriggerPin('I', "_trigger_i");
  Pin triggerOut = MakeTriggerPin('O', "_trigger_o");
  uint64_t triggered = 0;

  Impl() = default;
  Impl(const Impl& o)
      : id(o.id), control(o.control), globals(o.globals), data(o.data), inputs(o.inputs), outputs(o.outputs),
        inputList(o.inputList), outputList(o.outputList), bNIL(o.bNIL), status(o.status.load()),
        refCount(o.refCount), notified(o.notified), uniqueTag(o.uniqueTag), triggerIn(o.triggerIn),
        triggerOut(o.triggerOut), triggered(o.triggered) {}
  Impl& operator=(const Impl& o) {
    if (this == &o) return *this;
    id = o.id;
    control = o.control;
    globals = o.globals;
    data = o.data;
    inputs = o.inputs;
    outputs = o.outputs;
    inputList = o.inputList;
    outputList = o.outputList;
    bNIL = o.bNIL;
    status.store(o.status.load());
    refCount = o.refCount;
    notified = o.notified;
    uniqueTag = o.uniqueTag;
    triggerIn = o.triggerIn;
    triggerOut = o.triggerOut;
    triggered = o.triggered;
    return *this;
  }

  void syncPins() {
    auto sync = [](std::map<std::string, Pin>& table, Pin& trigger) {
      auto it = table.find(trigger.strName);
      if (it == table.end()) {
        table.emplace(trigger.strName, trigger);
      } else {
        trigger = it->second;
      }
    };
    sync(inputs, triggerIn);
    sync(outputs, triggerOut);
    auto rebuild = [](const std::map<std::string, Pin>& table, std::vector<Pin>& list) {
      list.clear();
      for (const auto& [name, pin] : table) list.push_back(pin);
      std::stable_sort(list.begin(), list.end(), [](const Pin& a, const Pin& b) {
        if (a.bTrigger != b.bTrigger) return a.bTrigger;
        return a.strName < b.strName;
      });
    };
    rebuild(inputs, inputList);
    rebuild(outputs, outputList);
  }
};

#define TQ_NODE_IMPL_CHECK(msg) TQ_BUG_IF(nullptr == m_pImpl, msg)

void CGraphNodeAbstract::Pin::setConnected(bool b) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::Pin::setConnected");
  iConnections += b ? 1 : -1;
  // Connected while any edge is attached: two connections with one removed stay connected.
  bConnected = iConnections > 0;
  if (iConnections < 0) tqcore::CConsole::GetInstance().perr("[PIN %s]: Number of connections < 0!\n", strName.c_str());
}

CGraphNodeAbstract::ChangeConsumer::~ChangeConsumer() = default;

CGraphNodeAbstract::CGraphNodeAbstract() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::CGraphNodeAbstract");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (m_pImpl != nullptr) m_pImpl->syncPins();
}

CGraphNodeAbstract::CGraphNodeAbstract(const CGraphNodeAbstract& other) : CGraphNodeAbstract() {
  if (m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
}

CGraphNodeAbstract& CGraphNodeAbstract::operator=(const CGraphNodeAbstract& other) {
  if (this != &other && m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
  return *this;
}

CGraphNodeAbstract::CGraphNodeAbstract(CGraphNodeAbstract&& other) noexcept : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
}

CGraphNodeAbstract& CGraphNodeAbstract::operator=(CGraphNodeAbstract&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CGraphNodeAbstract::~CGraphNodeAbstract() { delete m_pImpl; }

void CGraphNodeAbstract::changed(ChangeConsumer& consumer) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::changed");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (nullptr == m_pImpl || isNIL()) return;
  if (m_pImpl->notified.insert(&consumer).second) consumer.onChange("ALL");
}

bool CGraphNodeAbstract::isBeingDestroyed() const { return false; }

void CGraphNodeAbstract::markAsChanged() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::markAsChanged");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (m_pImpl != nullptr) m_pImpl->notified.clear();
}

CGraphNodeAbstract::ID CGraphNodeAbstract::id() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::id");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return m_pImpl != nullptr ? m_pImpl->id : kINVALID_ID;
}

void CGraphNodeAbstract::setID(ID id) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::setID");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if (m_pImpl != nullptr) m_pImpl->id = id;
}

std::string CGraphNodeAbstract::uniqueTag() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::uniqueTag");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  return m_pImpl != nullptr ? m_pImpl->uniqueTag : std::string();
}

void CGraphNodeAbstract::setUniqueTag(const std::string& tag) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::setUniqueTag");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (m_pImpl != nullptr) m_pImpl->uniqueTag = tag;
}

std::string CGraphNodeAbstract::name() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::name");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if (nullptr == m_pImpl) return std::string();
  const std::string fallback = tqcore::StringFormat("NN %u", m_pImpl->id);
  bool failed = false;
  std::string value = tqcore::PGet<std::string>(m_pImpl->control, "NodeName", fallback,
                                                [&](const std::string&, const tqcore::CError&) { failed = true; });
  if (failed) {
    auto exp = tqcore::PSet<std::string>(m_pImpl->control, "NodeName", fallback);
    if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
    return fallback;
  }
  return value;
}

void CGraphNodeAbstract::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::setName");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (nullptr == m_pImpl) return;
  auto exp = tqcore::PSet<std::string>(m_pImpl->control, "NodeName", name);
  if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
}

bool CGraphNodeAbstract::isNIL() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::isNIL");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return m_pImpl == nullptr || m_pImpl->bNIL;
}

void CGraphNodeAbstract::setNIL(bool nil) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::setNIL");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (m_pImpl != nullptr) m_pImpl->bNIL = nil;
}

#define TQ_NODE_SET_ACCESSOR(NAME, FIELD)                                       \
  tqcore::CProperties& CGraphNodeAbstract::NAME() {                             \
    TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::" #NAME);                     \
    TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");                    \
    return m_pImpl->FIELD;                                                      \
  }                                                                             \
  const tqcore::CProperties& CGraphNodeAbstract::NAME() const {                 \
    TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::" #NAME);                     \
    TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");                    \
    return m_pImpl->FIELD;                                                      \
  }
TQ_NODE_SET_ACCESSOR(control, control)
TQ_NODE_SET_ACCESSOR(data, data)
TQ_NODE_SET_ACCESSOR(globals, globals)
#undef TQ_NODE_SET_ACCESSOR

tqcore::CExpected<uint64_t> CGraphNodeAbstract::pinAdd(const std::vector<Pin>& pins) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::pinAdd");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  for (const Pin& pin : pins) {
    std::map<std::string, Pin>* pTable = nullptr;
    if ('I' == pin.btDir) pTable = &m_pImpl->inputs;
    if ('O' == pin.btDir) pTable = &m_pImpl->outputs;
    if (nullptr == pTable) continue;
    if (pTable->count(pin.strName) != 0) {
      // The lists follow the tables also when the call stops part-way.
      m_pImpl->syncPins();
      return TQ_ERROR(tqcore::StringFormat("%s pin %s (%s) already present", 'I' == pin.btDir ? "Input" : "Output",
                                           pin.strName.c_str(), pin.strType.c_str())
                          .c_str());
    }
    pTable->emplace(pin.strName, pin);
  }
  m_pImpl->syncPins();
  return uint64_t(m_pImpl->inputs.size() + m_pImpl->outputs.size());
}

tqcore::CExpected<uint64_t> CGraphNodeAbstract::pinRemove(const std::vector<std::string>& names, unsigned char dir) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::pinRemove");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if (!ValidDir(dir)) {
    TQ_BUG("('I' != btDir) && ('O' != btDir) && (0 != btDir)", "Invalid pin-direction identifier");
    return uint64_t(m_pImpl->inputs.size() + m_pImpl->outputs.size());
  }
  for (const std::string& name : names) {
    if (0 == m_pImpl->inputs.count(name) && 0 == m_pImpl->outputs.count(name)) {
      m_pImpl->syncPins();
      return TQ_ERROR(tqcore::StringFormat("Pin %s not found in inputs and outputs", name.c_str()).c_str());
    }
    if ('I' == dir || 0 == dir) m_pImpl->inputs.erase(name);
    if ('O' == dir || 0 == dir) m_pImpl->outputs.erase(name);
  }
  m_pImpl->syncPins();
  return uint64_t(m_pImpl->inputs.size() + m_pImpl->outputs.size());
}

void CGraphNodeAbstract::pinRemoveAll(unsigned char dir) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::pinRemoveAll");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if ('I' == dir || 0 == dir) m_pImpl->inputs.clear();
  if ('O' == dir || 0 == dir) m_pImpl->outputs.clear();
  if (!ValidDir(dir)) TQ_BUG("true", "Invalid direction for pin");
  m_pImpl->syncPins();
}

CGraphNodeAbstract::Pin& CGraphNodeAbstract::pinGet(const std::string& name, unsigned char dir) {
  return const_cast<Pin&>(static_cast<const CGraphNodeAbstract*>(this)->pinGet(name, dir));
}

const CGraphNodeAbstract::Pin& CGraphNodeAbstract::pinGet(const std::string& name, unsigned char dir) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::pinGet");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if (!ValidDir(dir)) {
    TQ_BUG("('I' != btDir) && ('O' != btDir) && (0 != btDir)", "Invalid pin-direction identifier");
    return NilPin();
  }
  if ('I' == dir || 0 == dir) {
    auto it = m_pImpl->inputs.find(name);
    if (it != m_pImpl->inputs.end()) return it->second;
    if ('I' == dir) return NilPin();
  }
  auto it = m_pImpl->outputs.find(name);
  return it != m_pImpl->outputs.end() ? it->second : NilPin();
}

void CGraphNodeAbstract::pinSetConnected(const std::string& name, unsigned char dir, bool connected) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::pinSetConnected");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  if (!ValidDir(dir)) {
    TQ_BUG("('I' != btDir) && ('O' != btDir) && (0 != btDir)", "Invalid pin-direction identifier");
    return;
  }
  Pin* pPin = nullptr;
  if ('I' == dir || 0 == dir) {
    auto it = m_pImpl->inputs.find(name);
    if (it != m_pImpl->inputs.end()) pPin = &it->second;
  }
  if (nullptr == pPin && ('O' == dir || 0 == dir)) {
    auto it = m_pImpl->outputs.find(name);
    if (it != m_pImpl->outputs.end()) pPin = &it->second;
  }
  if (nullptr == pPin) {
    TQ_BUG("true", "Impossible branch");
    return;
  }
  pPin->setConnected(connected);
  m_pImpl->syncPins();
}

const std::vector<CGraphNodeAbstract::Pin>& CGraphNodeAbstract::iPins() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::iPins");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return m_pImpl->inputList;
}

const std::vector<CGraphNodeAbstract::Pin>& CGraphNodeAbstract::oPins() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::oPins");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return m_pImpl->outputList;
}

bool CGraphNodeAbstract::isAnyPinConnected() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::isAnyPinConnected");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  for (const auto* table : {&m_pImpl->inputs, &m_pImpl->outputs})
    for (const auto& [name, pin] : *table)
      if (pin.bConnected) return true;
  return false;
}

namespace {
bool PinVisible(const CGraphNodeAbstract& node, const std::string& name, const char* setKey) {
  if (node.pinGet(name, 0).isNIL()) return false;
  const tqcore::CProperties set = tqcore::PGet<tqcore::CProperties>(node.control(), setKey, tqcore::CProperties());
  return tqcore::PGet<bool>(set, name, true);
}
}  // namespace

bool CGraphNodeAbstract::isIPinVisible(const std::string& name) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::isIPinVisible");
  return PinVisible(*this, name, "InputPinsVisibility");
}

bool CGraphNodeAbstract::isOPinVisible(const std::string& name) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::isOPinVisible");
  return PinVisible(*this, name, "OutputPinsVisibility");
}

std::string CGraphNodeAbstract::GetNameTriggerIn() { return "_trigger_i"; }
std::string CGraphNodeAbstract::GetNameTriggerOut() { return "_trigger_o"; }

void CGraphNodeAbstract::reset() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::reset");
  if (isNIL()) return;
  resetNode();
  markAsChanged();
}

void CGraphNodeAbstract::update() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::update");
  if (isNIL()) return;
  updateNode();
  markAsChanged();
}

CGraphNodeAbstract::Status CGraphNodeAbstract::status() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::status");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return static_cast<Status>(m_pImpl->status.load(std::memory_order_relaxed));
}

void CGraphNodeAbstract::setStatus(Status status) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::setStatus");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  if (m_pImpl != nullptr) m_pImpl->status.store(status, std::memory_order_relaxed);
}

const char* CGraphNodeAbstract::StatusToString(Status status) {
  switch (status) {
    case READY:
      return "READY";
    case RUNNING:
      return "RUNNING";
    case ERROR:
      return "ERROR";
    default:
      return "UNDEFINED";
  }
}

uint64_t CGraphNodeAbstract::triggeredCount() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::triggeredCount");
  TQ_NODE_IMPL_CHECK("Pointer to implementation is NULL");
  return m_pImpl->triggered;
}

int32_t CGraphNodeAbstract::incRefCount(CGraph&) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::incRefCount");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  return ++m_pImpl->refCount;
}

int32_t CGraphNodeAbstract::decRefCount(CGraph&) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::decRefCount");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  return --m_pImpl->refCount;
}

int32_t CGraphNodeAbstract::refCount() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::refCount");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  return m_pImpl->refCount;
}

namespace {
void SetOrPrint(tqcore::CExpected<uint64_t>&& exp) {
  if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
}
tqcore::CProperties VisibilitySet(const std::vector<CGraphNodeAbstract::Pin>& pins) {
  tqcore::CProperties set;
  SetOrPrint(tqcore::PSet<uint64_t>(set, "PinCount", uint64_t(pins.size())));
  std::vector<std::string> names;
  for (const auto& pin : pins) names.push_back(pin.strName);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) SetOrPrint(tqcore::PSet<bool>(set, name, true));
  return set;
}
}  // namespace

void CGraphNodeAbstract::m_SetDefaultsForControl(const std::string& type) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::m_SetDefaultsForControl");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  tqcore::CProperties& c = m_pImpl->control;
  SetOrPrint(tqcore::PSet<std::string>(c, "ForNodeType", type));
  SetOrPrint(tqcore::PSet<std::string>(c, "DataType", "NodeControl"));
  SetOrPrint(tqcore::PSet<std::string>(c, "Remarks", "No remarks."));
  tqcore::CProperties tags;
  SetOrPrint(tqcore::PSet<bool>(tags, "RenderByNodeType", true));
  SetOrPrint(tqcore::PSet<tqcore::CProperties>(c, "RenderTags", tags));
  SetOrPrint(tqcore::PSet<float>(c, "x", 0.0f));
  SetOrPrint(tqcore::PSet<float>(c, "y", 0.0f));
  SetOrPrint(tqcore::PSet<tqcore::CProperties>(c, "InputPinsVisibility", VisibilitySet(m_pImpl->inputList)));
  SetOrPrint(tqcore::PSet<tqcore::CProperties>(c, "OutputPinsVisibility", VisibilitySet(m_pImpl->outputList)));
}

void CGraphNodeAbstract::m_SetDefaultsForData(const std::string& type) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::m_SetDefaultsForData");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  SetOrPrint(tqcore::PSet<std::string>(m_pImpl->data, "ForNodeType", type));
  SetOrPrint(tqcore::PSet<std::string>(m_pImpl->data, "DataType", "NodeData"));
}

void CGraphNodeAbstract::m_SetDefaultsForGlobals(const std::string& type) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::m_SetDefaultsForGlobals");
  TQ_NODE_IMPL_CHECK("Implementation pointer is NULL");
  SetOrPrint(tqcore::PSet<std::string>(m_pImpl->globals, "ForNodeType", type));
  SetOrPrint(tqcore::PSet<std::string>(m_pImpl->globals, "DataType", "NodeGlobals"));
  SetOrPrint(tqcore::PSet<std::string>(m_pImpl->globals, "Status", StatusToString(status())));
}

tqcore::CExpected<uint64_t> CGraphNodeAbstract::run(CGraphContext& ctx) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeAbstract::run");
  if (isNIL()) return TQ_ERROR("NIL node cannot be run");
  auto printFailed = [](tqcore::CExpected<bool>&& exp) {
    if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
  };
  setStatus(RUNNING);
  const std::string trigIn = GetNameTriggerIn();
  const std::string trigOut = GetNameTriggerOut();
  if (pinGet(trigIn, 'I').bConnected) {
    if (!IPinDataHelper<bool>::Get(trigIn, ctx, false, nullptr)) {
      printFailed(OPinDataHelper<bool>::Put(trigOut, ctx, false));
      setStatus(READY);
      return uint64_t(0);
    }
  }
  ++m_pImpl->triggered;
  auto result = runNode(ctx);
  if (!result.isError()) {
    setStatus(READY);
    printFailed(OPinDataHelper<bool>::Put(trigOut, ctx, true));
  } else {
    setStatus(ERROR);
  }
  // The context keeps the first value written in a run: this only lands after a failure.
  printFailed(OPinDataHelper<bool>::Put(trigOut, ctx, false));
  return result;
}

// --- NIL node ---

CGraphNodeNIL::CGraphNodeNIL() {
  setName("NIL");
  setNIL(true);
}

CGraphNodeNIL::~CGraphNodeNIL() = default;

std::string CGraphNodeNIL::type() const { return "NIL"; }

tqcore::CExpected<uint64_t> CGraphNodeNIL::runNode(CGraphContext&) { return uint64_t(0); }

void CGraphNodeNIL::updateNode() {}
void CGraphNodeNIL::resetNode() {}

CGraphNodeAbstract* CGraphNodeNIL::clone(const std::string&, const tqcore::CProperties&) const { return nullptr; }

CGraphNodeNIL& CGraphNodeNIL::Get() {
  static CGraphNodeNIL nil;
  return nil;
}

}  // namespace tqstream
