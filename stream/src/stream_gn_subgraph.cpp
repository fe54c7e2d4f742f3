#include "stream_gn_subgraph.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "core_buffer_any.h"
#include "core_buffer_disk.h"
#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "stream_graph.h"
#include "stream_graph_context.h"

TQ_TRACE_MODULE("stream_gn_subgraph");

namespace tqstream {

namespace {

const char* const kTYPE = "Stream::SubGraph";

std::string ToSlashes(std::string path) {
  for (char& c : path)
    if ('\\' == c) c = '/';
  return path;
}

// The files being loaded on this thread, outermost first (resolved paths): a file met again
// while it loads embeds itself.
std::vector<std::string>& LoadingFiles() {
  thread_local std::vector<std::string> files;
  return files;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (nullptr != ::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool IsLoading(const std::string& resolved) {
  for (const std::string& f : LoadingFiles())
    if (f == resolved) return true;
  return false;
}

class CLoadingScope {
 public:
  explicit CLoadingScope(const std::string& resolved) { LoadingFiles().push_back(resolved); }
  ~CLoadingScope() { LoadingFiles().pop_back(); }
  CLoadingScope(const CLoadingScope&) = delete;
  CLoadingScope& operator=(const CLoadingScope&) = delete;
};

}  // namespace

struct CGraphNodeSubGraph::Impl {
  CGraphNodeSubGraph* pOwner = nullptr;
  CGraph* pGraph = nullptr;
  bool updating = false;
  bool running = false;
  bool beingDestroyed = false;
  std::string loadedPath;
  std::vector<CGraph::PinListEntry> inputs;
  std::vector<CGraph::PinListEntry> outputs;
  std::string remarks;
  // The pins this node exposes for the loaded file (direction, name), removed with it.
  std::vector<std::pair<uint8_t, std::string>> exposed;

  explicit Impl(CGraphNodeSubGraph* owner) : pOwner(owner) {}
  ~Impl() { dropGraph(); }

  void dropGraph() {
    delete pGraph;
    pGraph = nullptr;
  }

  // Forgets the loaded file: its inner graph and the pins exposed for it.
  void discard() {
    loadedPath.clear();
    running = false;
    dropGraph();
    inputs.clear();
    outputs.clear();
    for (const auto& [dir, name] : exposed) {
      auto r = pOwner->pinRemove({name}, dir);
      if (r.isError()) (void)r.error();
    }
    exposed.clear();
  }

  bool shown(const CGraph::PinListEntry& entry, bool input) const {
    const CGraphNodeAbstract::Pin& pin = std::get<1>(entry);
    if (pin.bTrigger) return false;
    const CGraphNodeAbstract& inner = pGraph->nodeByID(std::get<0>(entry));
    return input ? inner.isIPinVisible(pin.strName) : inner.isOPinVisible(pin.strName);
  }

  tqcore::CExpected<bool> graphAnalyze() {
    TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::Impl::graphAnalyze");
    if (nullptr == pGraph) return TQ_ERROR("No sub-graph allocated");
    std::vector<CGraph::PinListEntry> in;
    std::vector<CGraph::PinListEntry> out;
    auto ri = pGraph->inputPinsOfAllNodes(in, CGraph::kPINS_UNCONNECTED);
    if (ri.isError()) return ri.error();
    auto ro = pGraph->outputPinsOfAllNodes(out, CGraph::kPINS_UNCONNECTED);
    if (ro.isError()) return ro.error();
    inputs = std::move(in);
    outputs = std::move(out);
    std::vector<CGraphNodeAbstract::Pin> pins;
    for (bool input : {true, false}) {
      for (const auto& entry : input ? inputs : outputs) {
        if (!shown(entry, input)) continue;
        CGraphNodeAbstract::Pin p;
        p.btDir = std::get<1>(entry).btDir;
        p.strType = std::get<1>(entry).strType;
        p.strName = std::get<2>(entry);
        pins.push_back(p);
      }
    }
    // pinAdd stops at the first clash: what it added before belongs to this file all the same.
    for (const auto& p : pins)
      if (pOwner->pinGet(p.strName, p.btDir).isNIL()) exposed.emplace_back(p.btDir, p.strName);
    auto added = pOwner->pinAdd(pins);
    if (added.isError()) {
      const tqcore::CError e = added.error();
      std::vector<std::pair<uint8_t, std::string>> kept;
      for (const auto& x : exposed)
        if (!pOwner->pinGet(x.second, x.first).isNIL()) kept.push_back(x);
      exposed = std::move(kept);
      return e;
    }
    return true;
  }

  tqcore::CExpected<bool> graphBind() {
    TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::Impl::graphBind");
    if (nullptr == pGraph) return TQ_ERROR("No sub-graph allocated");
    std::vector<std::string> lines;
    for (bool input : {true, false}) {
      for (const auto& entry : input ? inputs : outputs) {
        if (!shown(entry, input)) continue;
        char line[16384];
        const CGraphNodeAbstract& inner = pGraph->nodeByID(std::get<0>(entry));
        tqcore::TqF(line, sizeof(line), "%s transfers foreseen for %s/%s -> %s/%s", input ? "( inputs)" : "(outputs)",
                    pOwner->name().c_str(), std::get<2>(entry).c_str(), inner.name().c_str(),
                    std::get<1>(entry).strName.c_str());
        lines.emplace_back(line);
      }
    }
    remarks = tqcore::join(lines, "\n");
    return true;
  }
};

CGraphNodeSubGraph::CGraphNodeSubGraph() : m_pImpl(new (std::nothrow) Impl(this)) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::CGraphNodeSubGraph");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  (void)tqcore::PSet<std::string>(data(), "SubGraphPath", "").isError();
  (void)tqcore::PSet<std::string>(data(), "@SubGraphPath", "kFILESELECT").isError();
}

CGraphNodeSubGraph::CGraphNodeSubGraph(const std::string& name, const tqcore::CProperties& properties)
    : CGraphNodeSubGraph() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::CGraphNodeSubGraph");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  setName(name);
  setNIL(false);
  m_SetDefaultsForControl(kTYPE);
  m_SetDefaultsForGlobals(kTYPE);
  m_SetDefaultsForData(kTYPE);
  auto merged = tqcore::CProperties::Merge(data(), properties);
  if (merged.isError()) {
    tqcore::CConsole::GetInstance().perr("%s\n", merged.error().message());
    return;
  }
  data() = std::move(merged.get());
}

CGraphNodeSubGraph::CGraphNodeSubGraph(CGraphNodeSubGraph&& other) noexcept
    : CGraphNodeAbstract(std::move(other)), m_pImpl(std::exchange(other.m_pImpl, nullptr)) {
  if (nullptr != m_pImpl) m_pImpl->pOwner = this;
}

CGraphNodeSubGraph& CGraphNodeSubGraph::operator=(CGraphNodeSubGraph&& other) noexcept {
  if (this != &other) {
    CGraphNodeAbstract::operator=(std::move(other));
    delete m_pImpl;
    m_pImpl = std::exchange(other.m_pImpl, nullptr);
    if (nullptr != m_pImpl) m_pImpl->pOwner = this;
  }
  return *this;
}

CGraphNodeSubGraph::~CGraphNodeSubGraph() {
  if (nullptr == m_pImpl || m_pImpl->beingDestroyed) return;
  m_pImpl->beingDestroyed = true;
  // The inner graph's teardown may reach this node through the instance table, which then
  // leaves it alone (isBeingDestroyed).
  m_pImpl->dropGraph();
  delete m_pImpl;
  m_pImpl = nullptr;
}

std::string CGraphNodeSubGraph::Type() { return kTYPE; }
std::string CGraphNodeSubGraph::type() const { return kTYPE; }

bool CGraphNodeSubGraph::isBeingDestroyed() const { return nullptr == m_pImpl || m_pImpl->beingDestroyed; }

CGraphNodeAbstract* CGraphNodeSubGraph::clone(const std::string& name, const tqcore::CProperties& properties) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::clone");
  CGraphNodeSubGraph* p_node = new (std::nothrow) CGraphNodeSubGraph(name, properties);
  TQ_BUG_IF(nullptr == p_node, "Could not allocate CGraphNode");
  return p_node;
}

void CGraphNodeSubGraph::updateNode() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::updateNode");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return;
  Impl& impl = *m_pImpl;
  // The embedded file cannot change while the node is wired.
  if (impl.updating || isAnyPinConnected()) return;
  impl.updating = true;
  struct SClear {
    bool& flag;
    ~SClear() { flag = false; }
  } clear{impl.updating};

  const std::string path = ToSlashes(tqcore::PGet<std::string>(data(), "SubGraphPath", ""));
  if (path.empty()) {
    if (path != impl.loadedPath) impl.discard();
    return;
  }
  if (path == impl.loadedPath) return;
  impl.discard();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();

  const std::string resolved = Resolved(path);
  if (IsLoading(resolved)) {
    // A file that embeds itself: loading it again would never end.
    console.perr("[ERROR]: Recursive sub-graph %s\n", path.c_str());
    impl.loadedPath = path;
    return;
  }
  tqcore::CProperties tree;
  {
    tqcore::CDiskBuffer file(path.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (file.isNIL()) {
      console.perr("[SUBGRAPH]: Could not load graph from binary file.\n");
      impl.loadedPath = path;
      return;
    }
    tree = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(file);
  }
  impl.pGraph = new (std::nothrow) CGraph(path, CGraph::kTYPE_SUBGRAPH);
  TQ_BUG_IF(nullptr == impl.pGraph, "Could not allocate CGraph");
  if (nullptr == impl.pGraph) return;
  tqcore::CError failure;
  bool failed = false;
  {
    CLoadingScope loading(resolved);
    auto loaded = impl.pGraph->fromProperties(tree);
    if (loaded.isError()) {
      failure = loaded.error();
      failed = true;
    }
  }
  if (!failed) {
    auto analysed = impl.graphAnalyze();
    if (analysed.isError()) {
      failure = analysed.error();
      failed = true;
    }
  }
  if (!failed) {
    auto bound = impl.graphBind();
    if (bound.isError()) {
      failure = bound.error();
      failed = true;
    }
  }
  if (failed) {
    console.perr("[ERROR]: %s\n", failure.messageOnly());
    return;
  }
  (void)tqcore::PSet<std::string>(control(), "Remarks", impl.remarks).isError();
  impl.loadedPath = path;
}

void CGraphNodeSubGraph::resetNode() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::resetNode");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr != m_pImpl && nullptr != m_pImpl->pGraph) m_pImpl->pGraph->reset();
}

tqcore::CExpected<uint64_t> CGraphNodeSubGraph::runNode(CGraphContext& ctx) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeSubGraph::runNode");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation pointer is NULL");
  Impl& impl = *m_pImpl;
  if (nullptr == impl.pGraph) return TQ_ERROR("No sub-graph ready");
  if (impl.running) return uint64_t(0);
  impl.running = true;
  struct SClear {
    bool& flag;
    ~SClear() { flag = false; }
  } clear{impl.running};
  CGraph& inner = *impl.pGraph;

  auto progress = [](const tqcore::CProgressInfo&) { return true; };
  CGraph::ContextFn pre = [&](CGraphContext& innerCtx) -> tqcore::CExpected<bool> {
    for (const auto& entry : impl.inputs) {
      Pin& outer = pinGet(std::get<2>(entry), 'I');
      CGraphNodeAbstract& node = inner.nodeByID(std::get<0>(entry));
      Pin& pin = node.pinGet(std::get<1>(entry).strName, 'I');
      if (outer.isNIL() || pin.isNIL() || !outer.bConnected) continue;
      auto r = ctx.transfer(*this, outer, innerCtx, node, pin);
      if (r.isError()) return r.error();
    }
    return true;
  };
  CGraph::ContextFn post = [&](CGraphContext& innerCtx) -> tqcore::CExpected<bool> {
    for (const auto& entry : impl.outputs) {
      Pin& outer = pinGet(std::get<2>(entry), 'O');
      CGraphNodeAbstract& node = inner.nodeByID(std::get<0>(entry));
      Pin& pin = node.pinGet(std::get<1>(entry).strName, 'O');
      if (outer.isNIL() || pin.isNIL()) continue;
      auto r = innerCtx.transfer(node, pin, ctx, *this, outer);
      if (r.isError()) return r.error();
    }
    return true;
  };
  return inner.runOnce(progress, pre, post);
}

}  // namespace tqstream
