#include "stream_service_graph_subsystem.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_language_interop.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"
#include "stream_gn_const.h"
#include "stream_gn_generic.h"
#include "stream_gn_invoker.h"
#include "stream_gn_io.h"
#include "stream_gn_subgraph.h"
#include "stream_graph.h"

TQ_TRACE_MODULE("stream_service_graph_subsystem");

namespace tqstream {

namespace {

template <typename T>
void Drop(tqcore::CExpected<T>&& exp) {
  if (exp.isError()) (void)exp.error();
}

void PrintError(const tqcore::CError& e) { tqcore::CConsole::GetInstance().perr("%s\n", e.message()); }

std::string ToSlashes(std::string path) {
  for (char& c : path)
    if ('\\' == c) c = '/';
  return path;
}

// The sub-graph folder under the path configured for the key (the global value of the same key
// when the configuration has none); empty when neither names a folder, so that no folder is
// ever sought at the file-system root.
std::string SubGraphFolder(const char* key) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string fallback = manager.service<tqcore::CCSGlobals>().get<std::string>(key, "");
  std::string base = ToSlashes(manager.service<tqcore::CCSConfiguration>().get<std::string>(key, fallback));
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty()) return std::string();
  return tqcore::join({base, "subgraphs"}, "/");
}

// Built-in kinds reach their protected constructors through these.
template <typename T>
struct TBuiltIn : public T {
  TBuiltIn() : T(T::Type(), tqcore::CProperties()) {}
};

// The stem a deployment writes: the graph's own "Filename" when it names one (a path, as a
// deployed file records, gives its file's stem, so a file is never written outside the
// folder), else a new unique stem.
std::string StemFor(const std::string& filename) {
  std::string stem = ToSlashes(filename);
  const size_t slash = stem.rfind('/');
  if (slash != std::string::npos) {
    stem = stem.substr(slash + 1);
    if (stem.rfind("Graph_", 0) == 0) stem = stem.substr(6);
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".bin") == 0) stem.resize(stem.size() - 4);
  }
  if (stem.empty() || stem == "." || stem == "..") return tqcore::CCSOperatingSystem::UniqueFileName("");
  return stem;
}

}  // namespace

struct CCSGraphSubSystem::Impl {
  mutable std::mutex lock;
  std::map<std::string, std::function<void()>> callbacks;
};

CCSGraphSubSystem::CCSGraphSubSystem() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::CCSGraphSubSystem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSGraphSubSystem::~CCSGraphSubSystem() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

#define TQ_GRAPH_SERVICE_NEED_IMPL(...)                                \
  do {                                                                 \
    TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");   \
    if (nullptr == m_pImpl) return __VA_ARGS__;                        \
  } while (0)

void CCSGraphSubSystem::runCallbacks() {
  // A copy taken under the lock: a callback may itself register or remove callbacks.
  std::map<std::string, std::function<void()>> callbacks;
  {
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    callbacks = m_pImpl->callbacks;
  }
  for (const auto& [name, fn] : callbacks)
    if (fn) fn();
}

void CCSGraphSubSystem::clear() {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::clear");
  TQ_GRAPH_SERVICE_NEED_IMPL();
  if (!tqcore::IsThisThreadTheMainThread()) {
    TQ_BUG("!tqcore::IsThisThreadTheMainThread()", "Not the main thread!");
    return;
  }
  std::vector<std::string> types;
  Drop(CGraph::EnumerateNodeTypes(types));
  for (const std::string& type : types) Drop(CGraph::UnregisterNodeType(type));
  runCallbacks();
}

void CCSGraphSubSystem::update() {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::update");
  TQ_GRAPH_SERVICE_NEED_IMPL();
  if (!tqcore::IsThisThreadTheMainThread()) {
    TQ_BUG("!tqcore::IsThisThreadTheMainThread()", "Not the main thread!");
    return;
  }
  {
    TBuiltIn<CGraphNodeSubGraph> subGraph;
    Drop(CGraph::RegisterNodeType(subGraph));
  }
  {
    TBuiltIn<CGraphNodeIO> io;
    Drop(CGraph::RegisterNodeType(io));
  }
  {
    TBuiltIn<CGraphNodeConst> constant;
    Drop(CGraph::RegisterNodeType(constant));
  }
  Drop(bindToInvokers());
  Drop(bindToLanguageInterop());
  Drop(bindToSubGraphs());
  runCallbacks();
}

tqcore::CExpected<uint64_t> CCSGraphSubSystem::bindToInvokers() {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::bindToInvokers");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  std::vector<std::string> names;
  EnumerateInvokers(names);
  uint64_t count = 0;
  for (const std::string& name : names) {
    const CGraphNodeInvoker::Invoker& invoker = InvokerFor(name);
    if (!invoker.pins || !invoker.run) continue;
    CGraphNodeInvoker node;
    node.characterize(name, tqcore::CProperties());
    Drop(CGraph::RegisterNodeType(node));
    ++count;
  }
  return count;
}

tqcore::CExpected<uint64_t> CCSGraphSubSystem::bindToLanguageInterop() {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::bindToLanguageInterop");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqcore::CCSLanguageInterop::Type())) return uint64_t(0);
  std::vector<std::string> names;
  manager.service<tqcore::CCSLanguageInterop>().enumerateLanguageExecutives(names);
  for (const std::string& name : names) {
    CGraphNodeLE node;
    node.characterize(name, tqcore::CProperties());
    Drop(CGraph::RegisterNodeType(node));
  }
  return uint64_t(names.size());
}

tqcore::CExpected<uint64_t> CCSGraphSubSystem::bindToSubGraphs() {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::bindToSubGraphs");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  tqcore::CCSOperatingSystem& os = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>();
  std::vector<std::string> paths;
  for (const char* key : {"system.data", "system.common"}) {
    const std::string folder = SubGraphFolder(key);
    if (folder.empty()) continue;
    auto exists = os.directoryExists(folder.c_str());
    const bool there = !exists.isError() && exists.get();
    if (exists.isError()) (void)exists.error();
    if (!there) {
      auto made = os.createDirectory(folder.c_str());
      if (made.isError()) PrintError(made.error());
    }
    auto listed = tqcore::CCSOperatingSystem::GetFilesMatching(folder, "Graph_.+\\.bin", paths);
    if (listed.isError()) PrintError(listed.error());
  }
  for (const std::string& path : paths) {
    tqcore::CProperties tree;
    auto loaded = tqcore::CProperties::LoadEx(path, "default");
    if (loaded.isError()) PrintError(loaded.error());
    else tree = std::move(loaded.get());
    tqcore::CProperties dynamic = tqcore::PGet<tqcore::CProperties>(tree, "Dynamic", tqcore::CProperties());
    Drop(tqcore::PSet<std::string>(dynamic, "Filename", path));
    const std::string name = tqcore::PGet<std::string>(dynamic, "Name", "");
    const std::string version = tqcore::PGet<std::string>(dynamic, "Version", "");
    const std::string description = tqcore::PGet<std::string>(dynamic, "Description", "");
    const std::string authors = tqcore::PGet<std::string>(dynamic, "Authors", "");
    const std::string copyright = tqcore::PGet<std::string>(dynamic, "Copyright", "");
    if (name.empty()) {
      // Nothing to register it under; the file still counts as found.
      tqcore::CConsole::GetInstance().perr("[SUBGRAPH]: No name in %s\n", path.c_str());
      continue;
    }
    thread_local char remarks[8192];
    tqcore::TqF(remarks, sizeof(remarks), "%s %s\n%s\n--\n    Authors: %s\nDescription: %s\n", name.c_str(),
                version.c_str(), copyright.c_str(), authors.c_str(), description.c_str());
    CGraphNodeSubStub stub;
    stub.setName(name);
    stub.setNIL(false);
    Drop(tqcore::PSet<tqcore::CProperties>(stub.control(), "Dynamic", dynamic));
    Drop(tqcore::PSet<bool>(stub.control(), "IsSubGraph", true));
    Drop(tqcore::PSet<std::string>(stub.control(), "Remarks", remarks));
    Drop(CGraph::RegisterNodeType(stub));
  }
  return uint64_t(paths.size());
}

tqcore::CExpected<bool> CCSGraphSubSystem::deploy(const CGraph& graph) {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::deploy");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  std::vector<std::string> errors;
  const tqcore::CPropertyErrorHandler collect = [&errors](const std::string&, const tqcore::CError& e) {
    errors.emplace_back(e.messageOnly());
  };
  auto failWithErrors = [&]() {
    thread_local char message[128];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "%s", tqcore::join(errors, "\n").c_str()));
  };
  const std::string folder = SubGraphFolder("system.common");
  tqcore::CProperties tree = graph.toProperties();
  tqcore::CProperties dynamic = tqcore::PGet<tqcore::CProperties>(tree, "Dynamic", tqcore::CProperties(), collect);
  const std::string name = tqcore::PGet<std::string>(dynamic, "Name", "", collect);
  const std::string filename = tqcore::PGet<std::string>(dynamic, "Filename", "");
  if (!errors.empty()) return failWithErrors();
  if (tqcore::split(name, "::").size() < 2) return TQ_ERROR("Name must be <group>::<name>");
  if (folder.empty()) return TQ_ERROR("No folder for sub-graphs");
  const std::string path = tqcore::join({folder, "/Graph_", StemFor(filename), ".bin"}, "");
  auto setName = tqcore::PSet<std::string>(dynamic, "Filename", path);
  if (setName.isError()) errors.emplace_back(setName.error().messageOnly());
  auto setDynamic = tqcore::PSet<tqcore::CProperties>(tree, "Dynamic", dynamic);
  if (setDynamic.isError()) errors.emplace_back(setDynamic.error().messageOnly());
  if (!errors.empty()) return failWithErrors();
  auto saved = tqcore::CProperties::SaveEx(tree, path, "default");
  if (saved.isError()) return saved.error();
  return true;
}

tqcore::CExpected<bool> CCSGraphSubSystem::registerOnUpdate(const std::string& name, const std::function<void()>& fn) {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::registerOnUpdate");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  if (m_pImpl->callbacks.count(name) != 0) {
    thread_local char message[128];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "A callback with name \"%s\" already registered.", name.c_str()));
  }
  m_pImpl->callbacks.emplace(name, fn);
  return true;
}

tqcore::CExpected<bool> CCSGraphSubSystem::unregisterOnUpdate(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::unregisterOnUpdate");
  TQ_GRAPH_SERVICE_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  if (m_pImpl->callbacks.erase(name) == 0) {
    thread_local char message[128];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "A callback with name \"%s\" not found.", name.c_str()));
  }
  return true;
}

bool CCSGraphSubSystem::isOnUpdateRegistered(const std::string& name) const {
  TQ_TRACE_SCOPE("tqstream::CCSGraphSubSystem::isOnUpdateRegistered");
  TQ_GRAPH_SERVICE_NEED_IMPL(false);
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  return m_pImpl->callbacks.count(name) != 0;
}

CGraphNodeSubStub::CGraphNodeSubStub() = default;
CGraphNodeSubStub::~CGraphNodeSubStub() = default;

std::string CGraphNodeSubStub::type() const { return name(); }
tqcore::CExpected<uint64_t> CGraphNodeSubStub::runNode(CGraphContext&) { return uint64_t(0); }
void CGraphNodeSubStub::updateNode() {}
void CGraphNodeSubStub::resetNode() {}

CGraphNodeAbstract* CGraphNodeSubStub::clone(const std::string& name, const tqcore::CProperties&) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubStub::clone");
  CGraphNodeSubStub* ret = new (std::nothrow) CGraphNodeSubStub();
  TQ_BUG_IF(nullptr == ret, "Could not allocate");
  if (nullptr == ret) return nullptr;
  ret->setName(name);
  ret->setNIL(false);
  // A registered prototype carries "Dynamic" in its control only: the stub takes it from there
  // when its data has none.
  tqcore::CProperties dynamic = tqcore::PGet<tqcore::CProperties>(data(), "Dynamic", tqcore::CProperties());
  if (0 == dynamic.keyCount()) dynamic = tqcore::PGet<tqcore::CProperties>(control(), "Dynamic", tqcore::CProperties());
  Drop(tqcore::PSet<tqcore::CProperties>(ret->data(), "Dynamic", dynamic));
  Drop(tqcore::PSet<bool>(ret->control(), "IsSubGraph", true));
  return ret;
}

bool IsNodeSubGraph(const CGraphNodeAbstract& node) {
  TQ_TRACE_SCOPE("tqstream::IsNodeSubGraph");
  if (node.isNIL()) return false;
  return tqcore::PGet<bool>(node.control(), "IsSubGraph", false);
}

}  // namespace tqstream
