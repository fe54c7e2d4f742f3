#include "stream_gn_invoker.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "stream_graph_context.h"
#include "stream_service_graph_subsystem.h"

TQ_TRACE_MODULE("stream_gn_invoker");

namespace tqstream {

namespace {

using Invoker = CGraphNodeInvoker::Invoker;

const char* const kCLASS = "InvokerNode";

// The registry: copies of the registered bundles by name (byte-wise order). The lock keeps a
// graph that runs on a worker thread from reading a bundle while the main thread changes it.
struct SRegistry {
  std::mutex lock;
  std::map<std::string, Invoker> invokers;
};

SRegistry& Registry() {
  static SRegistry* registry = new SRegistry();  // kept until process exit
  return *registry;
}

const Invoker& EmptyInvoker() {
  static const Invoker* empty = new Invoker();
  return *empty;
}

// A copy of the registered bundle, or false when the name is unknown.
bool CopyOf(const std::string& name, Invoker& out) {
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.invokers.find(name);
  if (it == r.invokers.end()) return false;
  out = it->second;
  return true;
}

// Rebuilds the node types when the graph service exists.
void RebuildNodeTypes() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(CCSGraphSubSystem::Type())) return;
  CCSGraphSubSystem& service = manager.service<CCSGraphSubSystem>();
  service.clear();
  service.update();
}

void PrintIfError(const tqcore::CError& e) { tqcore::CConsole::GetInstance().perr("%s\n", e.message()); }

}  // namespace

void RegisterInvoker(const std::string& name, const Invoker& invoker) {
  TQ_TRACE_SCOPE("tqstream::RegisterInvoker");
  {
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.invokers.count(name) != 0) {
      tqcore::CConsole::GetInstance().perr("[RegisterInvoker]: %s ALREADY REGISTERED !\n", name.c_str());
      return;
    }
    r.invokers.emplace(name, invoker);
  }
  RebuildNodeTypes();
}

void UnregisterInvoker(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::UnregisterInvoker");
  {
    SRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.invokers.find(name);
    if (it == r.invokers.end()) {
      tqcore::CConsole::GetInstance().perr("[UnregisterInvoker]: %s NOT FOUND !\n", name.c_str());
      return;
    }
    r.invokers.erase(it);
  }
  RebuildNodeTypes();
}

bool InvokerExists(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::InvokerExists");
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.invokers.count(name) != 0;
}

const Invoker& InvokerFor(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::InvokerFor");
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.invokers.find(name);
  return it == r.invokers.end() ? EmptyInvoker() : it->second;
}

void EnumerateInvokers(std::vector<std::string>& names) {
  TQ_TRACE_SCOPE("tqstream::EnumerateInvokers");
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const auto& entry : r.invokers) names.push_back(entry.first);
}

tqcore::CExpected<uint64_t> RunInvoker(const std::string& name, CGraphContext& ctx) {
  TQ_TRACE_SCOPE("tqstream::RunInvoker");
  Invoker invoker;
  if (!CopyOf(name, invoker)) {
    char message[256];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "\"%s\" not registered", name.c_str()));
  }
  if (!invoker.run) return TQ_ERROR("Invoker cannot be run");
  return invoker.run(ctx);
}

struct CGraphNodeInvoker::Impl {
  std::string invokerName;
  CGraphNodeInvoker* pNode = nullptr;
  void* pUser = nullptr;

  // Hands the node to the invoker's destroy callback while the invoker is still registered.
  void m_Destroy() {
    TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::Impl::m_Destroy");
    TQ_BUG_IF(nullptr == pNode, "Pointer to node is NULL");
    if (nullptr == pNode || pNode->isNIL()) return;
    Invoker invoker;
    if (!CopyOf(invokerName, invoker) || !invoker.destroy) return;
    invoker.destroy(*pNode);
  }
};

CGraphNodeInvoker::CGraphNodeInvoker() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::CGraphNodeInvoker");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr != m_pImpl) m_pImpl->pNode = this;
  setName("InvokerMetaNode");
  (void)tqcore::PSet<std::string>(data(), "InvokerHelp", "").isError();
  (void)tqcore::PSet<std::string>(data(), "InvokerName", "").isError();
}

CGraphNodeInvoker::CGraphNodeInvoker(const CGraphNodeInvoker& other)
    : CGraphNodeAbstract(other), m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::CGraphNodeInvoker");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  m_pImpl->pNode = this;
  if (nullptr != other.m_pImpl) {
    m_pImpl->invokerName = other.m_pImpl->invokerName;
    m_pImpl->pUser = other.m_pImpl->pUser;
  }
}

CGraphNodeInvoker& CGraphNodeInvoker::operator=(const CGraphNodeInvoker& other) {
  if (this != &other) {
    CGraphNodeAbstract::operator=(other);
    if (nullptr != m_pImpl && nullptr != other.m_pImpl) {
      m_pImpl->invokerName = other.m_pImpl->invokerName;
      m_pImpl->pUser = other.m_pImpl->pUser;
    }
  }
  return *this;
}

CGraphNodeInvoker::CGraphNodeInvoker(CGraphNodeInvoker&& other) noexcept
    : CGraphNodeAbstract(std::move(other)), m_pImpl(std::exchange(other.m_pImpl, nullptr)) {
  if (nullptr != m_pImpl) m_pImpl->pNode = this;
}

CGraphNodeInvoker& CGraphNodeInvoker::operator=(CGraphNodeInvoker&& other) noexcept {
  if (this != &other) {
    CGraphNodeAbstract::operator=(std::move(other));
    delete m_pImpl;
    m_pImpl = std::exchange(other.m_pImpl, nullptr);
    if (nullptr != m_pImpl) m_pImpl->pNode = this;
  }
  return *this;
}

CGraphNodeInvoker::~CGraphNodeInvoker() {
  if (nullptr == m_pImpl) return;
  m_pImpl->m_Destroy();
  delete m_pImpl;
  m_pImpl = nullptr;
}

std::string CGraphNodeInvoker::Type() { return kCLASS; }

std::string CGraphNodeInvoker::type() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::type");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  return nullptr == m_pImpl ? std::string() : m_pImpl->invokerName;
}

void* CGraphNodeInvoker::opaqueUserData() const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::opaqueUserData");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  return nullptr == m_pImpl ? nullptr : m_pImpl->pUser;
}

void CGraphNodeInvoker::setOpaqueUserData(void* pointer) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::setOpaqueUserData");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr != m_pImpl) m_pImpl->pUser = pointer;
}

void CGraphNodeInvoker::characterize(const std::string& invokerName, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::characterize");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return;
  Invoker invoker;
  if (!CopyOf(invokerName, invoker)) return;
  setName(invokerName);
  setNIL(false);
  TQ_BUG_IF(!invoker.pins, "Bad invoker detected (pins missing)");
  TQ_BUG_IF(!invoker.run, "Bad invoker detected (run missing)");

  std::vector<PinSpec> specs;
  if (invoker.pins) {
    auto listed = invoker.pins(specs);
    if (listed.isError()) PrintIfError(listed.error());
  }
  std::vector<Pin> pins;
  for (const PinSpec& spec : specs) {
    Pin p;
    p.btDir = spec.direction;
    p.strName = spec.name;
    p.strType = spec.type;
    pins.push_back(p);
  }
  auto added = pinAdd(pins);
  if (added.isError()) PrintIfError(added.error());

  std::string help;
  if (invoker.help) {
    auto written = invoker.help(help);
    if (written.isError()) PrintIfError(written.error());
  }
  m_pImpl->invokerName = invokerName;
  (void)tqcore::PSet<std::string>(data(), "InvokerHelp", help).isError();
  (void)tqcore::PSet<std::string>(data(), "InvokerName", invokerName).isError();
  m_SetDefaultsForControl(kCLASS);
  m_SetDefaultsForGlobals(kCLASS);
  m_SetDefaultsForData(kCLASS);
  if (invoker.defaults) {
    auto set = invoker.defaults(NodeProperties{control(), globals(), data(), *this});
    if (set.isError()) PrintIfError(set.error());
  }
  auto merged = tqcore::CProperties::Merge(data(), properties);
  if (merged.isError()) {
    PrintIfError(merged.error());
    return;
  }
  data() = std::move(merged.get());
}

CGraphNodeAbstract* CGraphNodeInvoker::clone(const std::string& name, const tqcore::CProperties& properties) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeInvoker::clone");
  CGraphNodeInvoker* p_node = new (std::nothrow) CGraphNodeInvoker();
  TQ_BUG_IF(nullptr == p_node, "Could not allocate CGraphNodeInvoker");
  if (nullptr == p_node) return nullptr;
  p_node->characterize(type(), properties);
  p_node->setName(name);
  return p_node;
}

tqcore::CExpected<uint64_t> CGraphNodeInvoker::runNode(CGraphContext& ctx) { return RunInvoker(type(), ctx); }

void CGraphNodeInvoker::updateNode() {
  Invoker invoker;
  if (CopyOf(type(), invoker) && invoker.update) invoker.update(*this);
}

void CGraphNodeInvoker::resetNode() {
  Invoker invoker;
  if (CopyOf(type(), invoker) && invoker.reset) invoker.reset(*this);
}

}  // namespace tqstream
