#include "stream_gn_generic.h"

#include <new>
#include <utility>
#include <vector>

#include "core_buffer_heap.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_service_language_interop.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("stream_gn_generic");

namespace tqstream {

namespace {

const char* const kCLASS = "LanguageExecutiveNode";

std::string NodeType(const std::string& executive) { return tqcore::join({"Stream", executive}, "::"); }

tqcore::CCSLanguageInterop& Interop() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLanguageInterop>();
}

void PrintIfError(const tqcore::CError& e) { tqcore::CConsole::GetInstance().perr("%s\n", e.message()); }

void PutDefaults(tqcore::CProperties& data, const tqcore::CCoreTrace& ___ct) {
  static const char kNONE[6] = "#NONE";
  (void)tqcore::PSet<std::string>(data, "Language", "UNDEFINED").isError();
  (void)tqcore::PSet<std::string>(data, "ProgramPath", "").isError();
  (void)tqcore::PSet<std::string>(data, "ConfigPath", "").isError();
  for (const char* key : {"ProgramSource", "ConfigSource"}) {
    const tqcore::CHeapBuffer none = tqcore::CHeapBuffer::FromData(kNONE, sizeof(kNONE), 0, ___ct, __LINE__);
    (void)tqcore::PSet<tqcore::CBuffer>(data, key, none).isError();
  }
}

}  // namespace

struct CGraphNodeLE::Impl {
  std::string executive;
};

CGraphNodeLE::CGraphNodeLE() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::CGraphNodeLE");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  PutDefaults(data(), ___ct);
}

CGraphNodeLE::CGraphNodeLE(const std::string& name, const tqcore::CProperties&) : CGraphNodeLE() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::CGraphNodeLE");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  setName(name);
  setNIL(false);
  m_SetDefaultsForControl(kCLASS);
  m_SetDefaultsForGlobals(kCLASS);
  m_SetDefaultsForData(kCLASS);
}

CGraphNodeLE::CGraphNodeLE(CGraphNodeLE&& other) noexcept
    : CGraphNodeAbstract(std::move(other)), m_pImpl(std::exchange(other.m_pImpl, nullptr)) {}

CGraphNodeLE& CGraphNodeLE::operator=(CGraphNodeLE&& other) noexcept {
  if (this != &other) {
    CGraphNodeAbstract::operator=(std::move(other));
    delete m_pImpl;
    m_pImpl = std::exchange(other.m_pImpl, nullptr);
  }
  return *this;
}

CGraphNodeLE::~CGraphNodeLE() { delete m_pImpl; }

std::string CGraphNodeLE::Type() { return kCLASS; }

std::string CGraphNodeLE::type() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::type");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  return NodeType(nullptr == m_pImpl ? std::string() : m_pImpl->executive);
}

void CGraphNodeLE::characterize(const std::string& executiveName, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::characterize");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return;
  tqcore::CCSLanguageInterop& interop = Interop();
  if (!interop.exists(executiveName)) return;
  tqcore::CLanguageExecutive& executive = interop.languageExecutiveByName(executiveName);
  if (name().empty()) setName(NodeType(executiveName));
  setNIL(false);
  m_pImpl->executive = executiveName;
  (void)tqcore::PSet<std::string>(data(), "Language", executive.name()).isError();
  m_SetDefaultsForControl(kCLASS);
  m_SetDefaultsForGlobals(kCLASS);
  m_SetDefaultsForData(kCLASS);
  auto merged = tqcore::CProperties::Merge(data(), properties);
  if (merged.isError()) {
    PrintIfError(merged.error());
    return;
  }
  data() = std::move(merged.get());
}

CGraphNodeAbstract* CGraphNodeLE::clone(const std::string& name, const tqcore::CProperties& properties) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::clone");
  CGraphNodeLE* p_node = new (std::nothrow) CGraphNodeLE();
  TQ_BUG_IF(nullptr == p_node, "Could not allocate CGraphNodeLE");
  if (nullptr == p_node) return nullptr;
  p_node->characterize(nullptr == m_pImpl ? std::string() : m_pImpl->executive, properties);
  p_node->setName(name);
  return p_node;
}

tqcore::CExpected<uint64_t> CGraphNodeLE::runNode(CGraphContext&) { return uint64_t(0); }

void CGraphNodeLE::resetNode() {}

void CGraphNodeLE::updateNode() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeLE::updateNode");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl || isAnyPinConnected()) return;
  tqcore::CCSLanguageInterop& interop = Interop();
  if (!interop.exists(m_pImpl->executive)) return;
  tqcore::CLanguageExecutive& executive = interop.languageExecutiveByName(m_pImpl->executive);
  const tqcore::CBuffer code = tqcore::PGet<tqcore::CBuffer>(data(), "ConfigSource", tqcore::CBuffer());
  if (code.isNIL()) {
    tqcore::CConsole::GetInstance().perr("[NODE %d (%s)]: No ConfigSource specified.\n", int(id()),
                                         executive.name().c_str());
    return;
  }
  auto loaded = executive.load(code);
  if (loaded.isError()) PrintIfError(loaded.error());
  auto started = executive.run(tqcore::CLanguageExecutive::kRUN_OWN_THREAD);
  if (started.isError()) {
    PrintIfError(started.error());
  } else {
    auto waited = executive.waitFor(started.get(), false);
    if (waited.isError()) PrintIfError(waited.error());
  }
  // The executive's node configuration names the pins it would want; they are not bound yet.
  const tqcore::CProperties config =
      tqcore::PGet<tqcore::CProperties>(executive.properties(), "NodeConfig", tqcore::CProperties());
  (void)tqcore::PGet<std::vector<std::string>>(config, "InputPins", {});
  (void)tqcore::PGet<std::vector<std::string>>(config, "OutputPins", {});
}

}  // namespace tqstream
