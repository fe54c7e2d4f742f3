// Ordering, runs, neighbourhood queries, status mirroring and the diagnostic listing of a graph.
#include <limits>
#include <set>

#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"
#include "stream_graph_internal.h"

namespace tqstream {

#define TQ_GRAPH_RUN_CHECK()                                                \
  do {                                                                      \
    TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");     \
    if (nullptr == m_pImpl) return TQ_ERROR("Pointer to implementation is NULL"); \
  } while (0)

namespace {

constexpr uint64_t kSTOP = std::numeric_limits<uint64_t>::max();

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return (a > kSTOP - b) ? kSTOP : a + b; }

}  // namespace

// Walks the edges that end at (upstream) or start at (downstream) a node, depth first, pre-order.
// A node met again on the current path closes a cycle.
struct SNodeWalk {
  const CGraph& graph;
  const std::map<std::string, CGraph::Edge>& edges;
  bool upstream;
  bool recursive;
  std::set<uint32_t> onPath;

  tqcore::CExpected<bool> walk(uint32_t id, std::vector<CGraph::NodeListEntry>& list, const tqcore::CCoreTrace& ___ct) {
    if (graph.nodeByID(id).isNIL()) return TQ_ERROR(tqcore::StringFormat("Node with id %u not found", id).c_str());
    if (!onPath.insert(id).second) return TQ_ERROR("Cycle detected in graph");
    for (const auto& [key, edge] : edges) {
      const uint32_t here = upstream ? edge.idTgt() : edge.idSrc();
      if (here != id) continue;
      const uint32_t next = upstream ? edge.idSrc() : edge.idTgt();
      const CGraphNodeAbstract& node = graph.nodeByID(id);
      const CGraphNodeAbstract::Pin& pin = node.pinGet(upstream ? edge.strTgtPinName() : edge.strSrcPinName(), 0);
      if (upstream) {
        TQ_BUG_IF(!pin.isInput(), "Not an input pin");
      } else {
        TQ_BUG_IF(!pin.isOutput(), "Not an output pin");
      }
      list.emplace_back(next, pin.strName);
      if (recursive) {
        auto r = walk(next, list, ___ct);
        if (r.isError()) return r.error();
      }
    }
    onPath.erase(id);
    return true;
  }
};

tqcore::CExpected<std::vector<CGraph::NodeListEntry>> CGraph::inputNodeListForNode(uint32_t id,
                                                                                   std::vector<NodeListEntry>& list,
                                                                                   NavMode mode) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::inputNodeListForNode");
  TQ_GRAPH_RUN_CHECK();
  SNodeWalk w{*this, m_pImpl->edgeTable, true, kNAV_RECURSIVE == mode, {}};
  auto r = w.walk(id, list, ___ct);
  if (r.isError()) return r.error();
  return list;
}

tqcore::CExpected<std::vector<CGraph::NodeListEntry>> CGraph::outputNodeListForNode(uint32_t id,
                                                                                    std::vector<NodeListEntry>& list,
                                                                                    NavMode mode) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::outputNodeListForNode");
  TQ_GRAPH_RUN_CHECK();
  SNodeWalk w{*this, m_pImpl->edgeTable, false, kNAV_RECURSIVE == mode, {}};
  auto r = w.walk(id, list, ___ct);
  if (r.isError()) return r.error();
  return list;
}

// Priority of a node: 1 plus the number of edge paths that start at it and end at a node that is
// not skipped. Counted per node (paths of a node = over its outgoing edges, the edge itself plus
// the paths of its end), so chains of diamonds cost one visit per node instead of one per path.
struct SPathCount {
  const CGraph& graph;
  std::map<uint32_t, std::vector<const CGraph::Edge*>> outgoing;
  std::map<uint32_t, uint64_t> memo;
  std::set<uint32_t> onPath;

  tqcore::CExpected<uint64_t> paths(uint32_t id, const tqcore::CCoreTrace& ___ct) {
    auto m = memo.find(id);
    if (m != memo.end()) return m->second;
    if (graph.nodeByID(id).isNIL()) return TQ_ERROR(tqcore::StringFormat("Node with id %u not found", id).c_str());
    if (!onPath.insert(id).second) return TQ_ERROR("Cycle detected in graph");
    uint64_t total = 0;
    for (const CGraph::Edge* pEdge : outgoing[id]) {
      const uint32_t next = pEdge->idTgt();
      auto sub = paths(next, ___ct);
      if (sub.isError()) return sub.error();
      total = SaturatingAdd(total, SaturatingAdd(graph.isInSkipList(next) ? 0 : 1, sub.get()));
    }
    onPath.erase(id);
    memo[id] = total;
    return total;
  }
};

tqcore::CExpected<uint64_t> CGraph::executionPriorities(std::vector<PriorityEntry>& out) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::executionPriorities");
  TQ_GRAPH_RUN_CHECK();
  std::vector<uint32_t> ids;
  if (0 == nodes(ids, nullptr)) return TQ_ERROR("No nodes found");
  SPathCount counter{*this, {}, {}, {}};
  for (const auto& [key, edge] : m_pImpl->edgeTable) counter.outgoing[edge.idSrc()].push_back(&edge);
  std::vector<PriorityEntry> result;
  for (uint32_t id : ids) {
    // Every node is visited, skipped ones too: a cycle anywhere makes the order fail.
    auto p = counter.paths(id, ___ct);
    if (p.isError()) return p.error();
    if (m_pImpl->isInSkipList(id)) continue;
    if (nodeByID(id).isNIL()) return TQ_ERROR("NIL node in occurrency map");
    result.emplace_back(id, SaturatingAdd(1, p.get()));
  }
  out.insert(out.end(), result.begin(), result.end());
  return uint64_t(out.size());
}

tqcore::CExpected<uint64_t> CGraph::orderedNodeList(std::vector<StepSlot>& out) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::orderedNodeList");
  TQ_GRAPH_RUN_CHECK();
  std::vector<uint32_t> ids;
  const size_t n = nodes(ids, nullptr);
  if (0 == n) return TQ_ERROR("No nodes in graph");
  size_t pins = 0;
  for (uint32_t id : ids) {
    if (m_pImpl->isInSkipList(id)) continue;
    const CGraphNodeAbstract& node = nodeByID(id);
    pins += node.iPins().size() + node.oPins().size();
  }
  std::vector<StepSlot> steps(n * pins);
  if (steps.empty()) return TQ_ERROR("No steps detected, cannot proceed.");
  std::vector<PriorityEntry> priorities;
  auto pr = executionPriorities(priorities);
  if (pr.isError()) return pr.error();
  if (priorities.empty()) return TQ_ERROR("Node priority list empty");
  for (const auto& [id, priority] : priorities) {
    const uint64_t index = priority - 1;
    if (index >= steps.size())
      return TQ_ERROR(tqcore::StringFormat("Vector overflow (index=%zu, nodes-steps-size=%zu)", size_t(index), steps.size()).c_str());
    steps[index].push_back(id);
  }
  std::reverse(steps.begin(), steps.end());
  if (&out != &m_pImpl->orderCache) m_pImpl->orderCache = steps;
  out = std::move(steps);
  return uint64_t(n);
}

namespace {
tqcore::CExpected<uint64_t> PinsOfAllNodes(const CGraph& graph, std::vector<CGraph::PinListEntry>& out,
                                           CGraph::PinGetterFilter filter, bool inputs, const tqcore::CCoreTrace& ___ct) {
  std::vector<uint32_t> ids;
  if (0 == graph.nodes(ids, nullptr)) return TQ_ERROR("No nodes in graph");
  std::set<std::string> used;
  for (uint32_t id : ids) {
    const CGraphNodeAbstract& node = graph.nodeByID(id);
    if (node.isNIL()) {
      TQ_BUG("node.isNIL()", "NIL node in graph");
      continue;
    }
    for (const CGraphNodeAbstract::Pin& pin : inputs ? node.iPins() : node.oPins()) {
      if (pin.isNIL()) {
        TQ_BUG("pin.isNIL()", "NIL pin for node in graph");
        continue;
      }
      if (inputs) {
        TQ_BUG_IF(!pin.isInput(), "Not an input pin");
      } else {
        TQ_BUG_IF(!pin.isOutput(), "Not an output pin");
      }
      std::string unique = pin.strName;
      for (uint32_t suffix = 1; used.count(unique) != 0; ++suffix)
        unique = tqcore::StringFormat("%s.%u", pin.strName.c_str(), suffix);
      used.insert(unique);
      bool take = false;
      switch (filter) {
        case CGraph::kPINS_ALL:
          take = true;
          break;
        case CGraph::kPINS_CONNECTED:
          take = pin.bConnected;
          break;
        case CGraph::kPINS_UNCONNECTED:
          take = !pin.bConnected;
          break;
        default:
          TQ_BUG("true", "Unknown value for PinGetterFilter");
      }
      if (take) out.emplace_back(id, pin, unique);
    }
  }
  return uint64_t(out.size());
}
}  // namespace

tqcore::CExpected<uint64_t> CGraph::inputPinsOfAllNodes(std::vector<PinListEntry>& out, PinGetterFilter filter) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::inputPinsOfAllNodes");
  TQ_GRAPH_RUN_CHECK();
  return PinsOfAllNodes(*this, out, filter, true, ___ct);
}

tqcore::CExpected<uint64_t> CGraph::outputPinsOfAllNodes(std::vector<PinListEntry>& out, PinGetterFilter filter) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::outputPinsOfAllNodes");
  TQ_GRAPH_RUN_CHECK();
  return PinsOfAllNodes(*this, out, filter, false, ___ct);
}

tqcore::CExpected<uint64_t> CGraph::runOnce(const ProgressFn& progress, const ContextFn& pre, const ContextFn& post) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::runOnce");
  TQ_GRAPH_RUN_CHECK();
  if (!progress) return TQ_ERROR("Progress callback cannot be NIL");
  CGraphContext& ctx = m_pImpl->context;
  ctx.reset();
  ctx.setCurrentGraph(this);
  ctx.setProgressCallBack(progress);
  uint64_t total = 0;
  if (m_pImpl->orderCache.empty()) {
    auto r = orderedNodeList(m_pImpl->orderCache);
    if (r.isError()) return r.error();
    total = r.get();
  }
  if (pre) {
    auto r = pre(ctx);
    if (r.isError()) return r.error();
  }
  auto report = [&](uint32_t stage, uint32_t phase, uint64_t done) {
    tqcore::CProgressInfo info;
    info.uStageID = stage;
    info.uStageReserved = phase;
    info.uProgressTotal = total;
    info.uProgressReserved = 0;
    info.uProgressCur = done;
    return progress(info);
  };
  uint32_t stage = 0;
  uint64_t done = 0;
  bool stop = false;
  // A copy: a node's run must not see the list change under it.
  const std::vector<StepSlot> order = m_pImpl->orderCache;
  for (const StepSlot& slot : order) {
    if (stop) break;
    if (!report(stage, 0, done)) return TQ_ERROR("Interrupted by user");
    if (slot.empty()) continue;
    for (uint32_t id : slot) {
      if (stop) break;
      CGraphNodeAbstract& node = nodeByID(id);
      if (node.isNIL()) return TQ_ERROR("NIL node detected");
      ctx.setCurrentNode(node);
      if (!report(stage, 1, done)) return TQ_ERROR("Interrupted by user");
      auto r = node.run(ctx);
      if (r.isError()) return r.error();
      if (kSTOP == r.get()) stop = true;
      if (!report(stage, 2, done)) return TQ_ERROR("Interrupted by user");
      ++done;
    }
    ++stage;
  }
  if (post) {
    auto r = post(ctx);
    if (r.isError()) return r.error();
  }
  if (!report(stage, 0, done)) return TQ_ERROR("Interrupted by user");
  ctx.reset();
  return stop ? kSTOP : uint64_t(stage);
}

tqcore::CExpected<uint64_t> CGraph::runForEver(const ProgressFn& progress, const ContextFn& pre, const ContextFn& post) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::runForEver");
  TQ_GRAPH_RUN_CHECK();
  if (!progress) return TQ_ERROR("Progress callback cannot be NIL");
  for (;;) {
    auto r = runOnce(progress, pre, post);
    if (r.isError()) return r.error();
    if (kSTOP == r.get()) return kSTOP;
  }
}

void CGraph::update() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::update");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl) return;
  m_pImpl->orderCache.clear();
  for (const auto& [id, tag] : m_pImpl->nodeTable) GetNodeByID(id).update();
}

void CGraph::reset() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::reset");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl) return;
  for (const auto& [id, tag] : m_pImpl->nodeTable) GetNodeByID(id).reset();
}

namespace {
struct MirrorRunningGraphContext {
  bool bDirty = false;
  CGraph* pDst = nullptr;
  const CGraph* pSrc = nullptr;
  std::vector<uint32_t> nlSrc;
  std::vector<uint32_t> nlDst;
};
}  // namespace

tqcore::CExpected<bool> CGraph::MirrorRunningGraphStatus(CGraph& dst, const CGraph& src) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::MirrorRunningGraphStatus");
  thread_local MirrorRunningGraphContext ctx;
  if (&dst != ctx.pDst) {
    ctx.pDst = &dst;
    ctx.bDirty = true;
  }
  if (&src != ctx.pSrc) {
    ctx.pSrc = &src;
    ctx.bDirty = true;
  }
  if (ctx.bDirty) {
    dst.nodes(ctx.nlDst, nullptr);
    src.nodes(ctx.nlSrc, nullptr);
    if (!ctx.nlDst.empty() && !ctx.nlSrc.empty()) {
      if (ctx.nlDst.size() != ctx.nlSrc.size()) return TQ_ERROR("Size mismatch");
      ctx.bDirty = false;
    }
  }
  if (!ctx.nlSrc.empty() && ctx.nlSrc.size() == ctx.nlDst.size()) {
    for (size_t j = 0; j < ctx.nlSrc.size(); ++j) {
      const CGraphNodeAbstract& s = src.nodeByID(ctx.nlSrc[j]);
      if (s.isNIL()) return TQ_ERROR("NIL source node");
      CGraphNodeAbstract& d = dst.nodeByUniqueTag(s.uniqueTag());
      if (d.isNIL()) return TQ_ERROR("NIL destination node");
      if (d.name() != s.name()) {
        tqcore::CConsole::GetInstance().perr("Unexpected node name mismatch ((%d) %s != (%d) %s)\n", int(s.id()),
                                             s.name().c_str(), int(d.id()), d.name().c_str());
        continue;
      }
      d.setStatus(s.status());
    }
  }
  return true;
}

void CGraph::dump(uint32_t channel) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::dump");
  if (channel > 1) {
    TQ_BUG("true", "Invalid Console-Out value: 1 or 0 allowed");
    return;
  }
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  auto print = [&](const std::string& line) {
    if (0 == channel) {
      console.out(line.c_str());
    } else {
      console.err(line.c_str());
    }
  };
  std::vector<uint32_t> ids;
  nodes(ids, nullptr);
  print(tqcore::StringFormat("GRAPH \"%s\" DUMP (number of nodes %zu):\n", name().c_str(), ids.size()));
  auto pinLine = [&](const CGraphNodeAbstract::Pin& p) {
    if (0 == channel) return tqcore::StringFormat("   %s (type = %s)\n", p.strName.c_str(), p.strType.c_str());
    return tqcore::StringFormat("   %32s (type = %24s, connected=%s, dir=%c, multilink=%s, connections-count=%d)\n",
                                p.strName.c_str(), p.strType.c_str(), p.bConnected ? "YES" : "NO", char(p.btDir),
                                p.bSingleLink ? "NO" : "YES", p.iConnections);
  };
  for (uint32_t id : ids) {
    const CGraphNodeAbstract& node = nodeByID(id);
    print(tqcore::StringFormat("  NODE %s (id=%u) TYPE=%s, N-INPUT-PINS: %zu, N-OUTPUT-PINS: %zu\n", node.name().c_str(),
                               id, node.type().c_str(), node.iPins().size(), node.oPins().size()));
    print("  INPUT PINS:\n");
    for (const auto& p : node.iPins()) print(pinLine(p));
    print("  OUTPUT PINS:\n");
    for (const auto& p : node.oPins()) print(pinLine(p));
  }
  std::vector<Edge> list;
  edges(list);
  print(tqcore::StringFormat("  EDGES (N=%zu):\n", list.size()));
  for (const Edge& e : list) {
    const CGraphNodeAbstract& s = nodeByID(e.idSrc());
    const CGraphNodeAbstract& t = nodeByID(e.idTgt());
    print(tqcore::StringFormat("  %d %s/%s (type = %s) ====> %d %s/%s (type = %s)\n", int(e.idSrc()), s.name().c_str(),
                               e.strSrcPinName().c_str(), s.pinGet(e.strSrcPinName(), 0).strType.c_str(), int(e.idTgt()),
                               t.name().c_str(), e.strTgtPinName().c_str(), t.pinGet(e.strTgtPinName(), 0).strType.c_str()));
  }
  size_t count = 0;
  auto r = orderedNodeList(m_pImpl->orderCache);
  if (r.isError()) {
    console.perr("%s\n", r.error().message());
  } else {
    count = size_t(r.get());
  }
  print(tqcore::StringFormat("  EXPECTED RUN STEPS (N=%zu):\n", count));
  if (0 == count) return;
  for (size_t k = 0; k < m_pImpl->orderCache.size(); ++k) {
    const StepSlot& slot = m_pImpl->orderCache[k];
    if (slot.empty()) continue;
    std::string line = tqcore::StringFormat(">> FOR STEP %zu, RUN: ", k);
    for (uint32_t id : slot) line += tqcore::StringFormat(" [%d (%s)] ", int(id), nodeByID(id).name().c_str());
    print(line + "\n");
  }
}

}  // namespace tqstream
