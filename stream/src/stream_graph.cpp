#include <new>

#include "core_console.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "stream_graph_internal.h"

namespace tqstream {

namespace detail {
tqcore::CCoreTraceModule& GraphModule() {
  static tqcore::CCoreTraceModule module("stream_graph", nullptr);
  return module;
}
SNodeTables& Tables() {
  static SNodeTables tables;
  return tables;
}
namespace {
// The module and the tables exist from library load on, in this order.
[[maybe_unused]] const bool gGraphStatics = (GraphModule(), Tables(), true);
}  // namespace
}  // namespace detail

#define TQ_GRAPH_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL")

CGraph::CGraph() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::CGraph");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  {
    auto& tables = detail::Tables();
    std::lock_guard<std::recursive_mutex> guard(tables.lock);
    m_pImpl->id = tables.graphCounter++;
  }
  m_pImpl->type = kTYPE_GRAPH;
  auto exp = tqcore::PSet<std::string>(m_pImpl->dynamic, "Name", tqcore::StringFormat("Core::Graph%08u", m_pImpl->id + 1));
  if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
  detail::SetHeaderDefaults(m_pImpl->dynamic);
}

CGraph::CGraph(const std::string& name, Type type) : CGraph() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::CGraph");
  TQ_GRAPH_IMPL_CHECK();
  if (nullptr == m_pImpl) return;
  setName(name);
  m_pImpl->type = (0 == type) ? kTYPE_GRAPH : type;
  detail::SetHeaderDefaults(m_pImpl->dynamic);
}

CGraph::CGraph(CGraph&& other) : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) update();
}

CGraph& CGraph::operator=(CGraph&& other) {
  // Moving a graph onto itself keeps it as it is.
  if (this == &other) return *this;
  if (m_pImpl != nullptr) removeAllNodes();
  delete m_pImpl;
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) update();
  return *this;
}

CGraph::~CGraph() {
  if (nullptr == m_pImpl) return;
  m_pImpl->beingDestroyed = true;
  removeAllNodes();
  delete m_pImpl;
}

std::string CGraph::name() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::name");
  TQ_GRAPH_IMPL_CHECK();
  if (nullptr == m_pImpl) return std::string();
  if (m_pImpl->beingDestroyed) return "***NO-NAME(BEING-DESTROYED)";
  return tqcore::PGet<std::string>(m_pImpl->dynamic, "Name", std::string());
}

void CGraph::setName(const std::string& name) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::setName");
  TQ_GRAPH_IMPL_CHECK();
  if (nullptr == m_pImpl) return;
  auto exp = tqcore::PSet<std::string>(m_pImpl->dynamic, "Name", name.empty() ? std::string("Ungrouped::Unspecified") : name);
  if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().messageOnly());
  update();
}

uint32_t CGraph::id() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::id");
  TQ_GRAPH_IMPL_CHECK();
  return m_pImpl ? m_pImpl->id : 0xFFFFFFFFu;
}

void CGraph::setID(uint32_t id) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::setID");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (m_pImpl) m_pImpl->id = id;
}

CGraph::Type CGraph::type() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::type");
  TQ_GRAPH_IMPL_CHECK();
  return m_pImpl ? m_pImpl->type : kTYPE_GRAPH;
}

bool CGraph::isSubGraph() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::isSubGraph");
  TQ_GRAPH_IMPL_CHECK();
  return m_pImpl && kTYPE_SUBGRAPH == m_pImpl->type;
}

tqcore::CProperties& CGraph::dynamicProperties() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::dynamicProperties");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return m_pImpl->dynamic;
}

const tqcore::CProperties& CGraph::dynamicProperties() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::dynamicProperties");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return m_pImpl->dynamic;
}

CGraphContext& CGraph::gc() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::gc");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return m_pImpl->context;
}

const CGraphContext& CGraph::gc() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::gc");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return m_pImpl->context;
}

bool CGraph::isInSkipList(uint32_t id) const { return m_pImpl != nullptr && m_pImpl->isInSkipList(id); }

// --- nodes ---

tqcore::CExpected<size_t> CGraph::nodeAdd(const CGraphNodeAbstract& node, NodeRunTag tag) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::nodeAdd");
  TQ_GRAPH_IMPL_CHECK();
  const uint32_t nodeId = node.id();
  if (m_pImpl->nodeTable.count(nodeId) != 0)
    return TQ_ERROR(tqcore::StringFormat("Node \"%s\" with ID %u already in table", node.name().c_str(), nodeId).c_str());
  // Only instances of the process-wide table can join a graph.
  if (!NodeExists(nodeId)) return TQ_ERROR(tqcore::StringFormat("Node %u not registered", nodeId).c_str());
  CGraphNodeAbstract& instance = GetNodeByID(nodeId);
  if (kSKIP == tag) m_pImpl->skipList.insert(nodeId);
  instance.incRefCount(*this);
  if (instance.uniqueTag().empty()) {
    const std::string base = instance.name();
    std::string tagText;
    do {
      ++m_pImpl->tagCounter;
      tagText = tqcore::StringFormat("%s-%08u", base.c_str(), m_pImpl->tagCounter);
    } while (m_pImpl->m_mapIDByUniqueTag.count(tagText) != 0);
    instance.setUniqueTag(tagText);
  }
  TQ_BUG_IF(0 != m_pImpl->m_mapIDByUniqueTag.count(instance.uniqueTag()),
            "Node already in table, so unique-tag not unique!");
  m_pImpl->m_mapIDByUniqueTag[instance.uniqueTag()] = nodeId;
  m_pImpl->nodeTable[nodeId] = instance.uniqueTag();
  update();
  return m_pImpl->nodeTable.size();
}

tqcore::CExpected<size_t> CGraph::nodeRemove(uint32_t id) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::nodeRemove");
  TQ_GRAPH_IMPL_CHECK();
  auto it = m_pImpl->nodeTable.find(id);
  if (it == m_pImpl->nodeTable.end()) return TQ_ERROR(tqcore::StringFormat("Node with ID %u not in graph", id).c_str());
  CGraphNodeAbstract& instance = GetNodeByID(id);
  std::vector<std::string> keys;
  for (const auto& [key, edge] : m_pImpl->edgeTable)
    if (edge.idSrc() == id || edge.idTgt() == id) keys.push_back(key);
  for (const std::string& key : keys) {
    auto exp = edgeEraseByKey(key);
    if (exp.isError()) return exp.error();
  }
  const std::string tag = it->second;
  m_pImpl->nodeTable.erase(it);
  m_pImpl->m_mapIDByUniqueTag.erase(tag);
  m_pImpl->skipList.erase(id);
  if (!instance.isNIL() && instance.decRefCount(*this) < 1) {
    auto& tables = detail::Tables();
    std::lock_guard<std::recursive_mutex> guard(tables.lock);
    tables.released.insert(id);
  }
  update();
  return m_pImpl->nodeTable.size();
}

CGraphNodeAbstract& CGraph::nodeByID(uint32_t id) {
  return const_cast<CGraphNodeAbstract&>(static_cast<const CGraph*>(this)->nodeByID(id));
}

const CGraphNodeAbstract& CGraph::nodeByID(uint32_t id) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::nodeByID");
  TQ_GRAPH_IMPL_CHECK();
  if (nullptr == m_pImpl || 0 == m_pImpl->nodeTable.count(id) || CGraphNodeAbstract::kINVALID_ID == id)
    return CGraphNodeNIL::Get();
  return GetNodeByID(id);
}

CGraphNodeAbstract& CGraph::nodeByUniqueTag(const std::string& tag) {
  return const_cast<CGraphNodeAbstract&>(static_cast<const CGraph*>(this)->nodeByUniqueTag(tag));
}

const CGraphNodeAbstract& CGraph::nodeByUniqueTag(const std::string& tag) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::nodeByUniqueTag");
  TQ_GRAPH_IMPL_CHECK();
  if (nullptr == m_pImpl) return CGraphNodeNIL::Get();
  auto it = m_pImpl->m_mapIDByUniqueTag.find(tag);
  return it == m_pImpl->m_mapIDByUniqueTag.end() ? CGraphNodeNIL::Get() : nodeByID(it->second);
}

bool CGraph::nodeExists(uint32_t id) const { return !nodeByID(id).isNIL(); }

size_t CGraph::nodes(std::vector<uint32_t>& ids, const NodeFilter& filter) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::nodes");
  TQ_GRAPH_IMPL_CHECK();
  ids.clear();
  if (nullptr == m_pImpl) return 0;
  for (const auto& [nodeId, tag] : m_pImpl->nodeTable) {
    if (filter && !filter(GetNodeByID(nodeId))) continue;
    ids.push_back(nodeId);
  }
  return ids.size();
}

size_t CGraph::searchNodesByName(const std::string& name, std::vector<uint32_t>& ids) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::searchNodesByName");
  return nodes(ids, [&](const CGraphNodeAbstract& n) { return n.name() == name; });
}

void CGraph::removeAllNodes() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::removeAllNodes");
  std::vector<uint32_t> ids;
  nodes(ids, nullptr);
  for (uint32_t nodeId : ids) {
    auto exp = nodeRemove(nodeId);
    if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
  }
  // Only what some graph released: a node created but not yet added (maybe on another
  // thread) survives until a direct GarbageCollectNodeInstances().
  detail::CollectReleasedNodeInstances();
}

// --- edges ---

namespace {
struct SEdgeEnds {
  CGraphNodeAbstract* pOut;  // the side whose pin is an output (when the directions differ)
  CGraphNodeAbstract* pIn;
  const CGraphNodeAbstract::Pin* pOutPin;
  const CGraphNodeAbstract::Pin* pInPin;
  bool swapped;  // the caller named the input side first
};
// The two nodes and pins an edge names, oriented from output to input, with the errors connect
// and disconnect share.
tqcore::CExpected<SEdgeEnds> edgeEnds(CGraph& graph, uint32_t idSrc, const std::string& srcPin, uint32_t idTgt,
                                      const std::string& tgtPin, const tqcore::CCoreTrace& ___ct) {
  if (srcPin.empty()) return TQ_ERROR("Source node name empty");
  if (tgtPin.empty()) return TQ_ERROR("Target node name empty");
  CGraphNodeAbstract& src = graph.nodeByID(idSrc);
  CGraphNodeAbstract& tgt = graph.nodeByID(idTgt);
  if (src.isNIL()) return TQ_ERROR("Source node not found");
  if (tgt.isNIL()) return TQ_ERROR("Target node not found");
  const CGraphNodeAbstract::Pin& pinS = src.pinGet(srcPin, 0);
  const CGraphNodeAbstract::Pin& pinT = tgt.pinGet(tgtPin, 0);
  if (pinS.isNIL()) return TQ_ERROR("Pin on source node not found");
  if (pinT.isNIL()) return TQ_ERROR("Pin on target node not found");
  const bool swapped = pinS.isInput() && pinT.isOutput();
  if (swapped) return SEdgeEnds{&tgt, &src, &pinT, &pinS, true};
  return SEdgeEnds{&src, &tgt, &pinS, &pinT, false};
}
}  // namespace

tqcore::CExpected<size_t> CGraph::connect(uint32_t idSrc, const std::string& srcPin, uint32_t idTgt,
                                          const std::string& tgtPin, std::string& key) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::connect");
  TQ_GRAPH_IMPL_CHECK();
  auto ends = edgeEnds(*this, idSrc, srcPin, idTgt, tgtPin, ___ct);
  if (ends.isError()) return ends.error();
  const SEdgeEnds& e = ends.get();
  CGraphNodeAbstract& outNode = *e.pOut;
  CGraphNodeAbstract& inNode = *e.pIn;
  const CGraphNodeAbstract::Pin& outPin = *e.pOutPin;
  const CGraphNodeAbstract::Pin& inPin = *e.pInPin;
  if (outPin.btDir == inPin.btDir) return TQ_ERROR("Cannot connect pins of the same direction");
  const char* on = outPin.strName.c_str();
  const char* ot = outPin.strType.c_str();
  const char* in = inPin.strName.c_str();
  const char* it = inPin.strType.c_str();
  if (outPin.isTrigger() != inPin.isTrigger())
    return TQ_ERROR(tqcore::StringFormat("Pin %s (%s) CANNOT CONNECT TO Pin %s (%s) : not trigger <-> trigger!", on, ot, in, it).c_str());
  if (outPin.strType != inPin.strType)
    return TQ_ERROR(tqcore::StringFormat("Pin %s (%s) CANNOT CONNECT TO Pin %s (%s) : DataType mismatch", on, ot, in, it).c_str());
  Edge edge(outNode.id(), outPin.strName, inNode.id(), inPin.strName);
  key = edge.key(*this);
  if (m_pImpl->edgeTable.count(key) != 0)
    return TQ_ERROR(tqcore::StringFormat("Pin %s (%s) -> Pin %s (%s) already present", on, ot, in, it).c_str());
  const std::string outName = outPin.strName;
  const std::string inName = inPin.strName;
  m_pImpl->edgeTable.emplace(key, std::move(edge));
  outNode.pinSetConnected(outName, 'O', true);
  inNode.pinSetConnected(inName, 'I', true);
  update();
  return m_pImpl->edgeTable.size();
}

tqcore::CExpected<size_t> CGraph::disconnect(uint32_t idSrc, const std::string& srcPin, uint32_t idTgt,
                                             const std::string& tgtPin) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::disconnect");
  TQ_GRAPH_IMPL_CHECK();
  auto ends = edgeEnds(*this, idSrc, srcPin, idTgt, tgtPin, ___ct);
  if (ends.isError()) return ends.error();
  const SEdgeEnds& e = ends.get();
  CGraphNodeAbstract& outNode = *e.pOut;
  CGraphNodeAbstract& inNode = *e.pIn;
  const CGraphNodeAbstract::Pin& outPin = *e.pOutPin;
  const CGraphNodeAbstract::Pin& inPin = *e.pInPin;
  auto dirWord = [](uint8_t dir) { return 'O' == dir ? "OUTPUT" : ('I' == dir ? "INPUT" : "?"); };
  tqcore::CConsole::GetInstance().perr("[GRAPH %s]: Disconnect %s.%s (%s) -----> %s.%s (%s) %s\n", name().c_str(),
                                       outNode.name().c_str(), outPin.strName.c_str(), dirWord(outPin.btDir),
                                       inNode.name().c_str(), inPin.strName.c_str(), dirWord(inPin.btDir),
                                       e.swapped ? "[SWAPPED]" : "");
  const Edge edge(outNode.id(), outPin.strName, inNode.id(), inPin.strName);
  const std::string key = edge.key(*this);
  // A trigger pin and a data pin can never share an edge: such a pair is simply not found.
  auto found = m_pImpl->edgeTable.find(key);
  if (found == m_pImpl->edgeTable.end())
    return TQ_ERROR(tqcore::StringFormat("Pin %s (%s) -> Pin %s (%s) not found", outPin.strName.c_str(),
                                         outPin.strType.c_str(), inPin.strName.c_str(), inPin.strType.c_str())
                        .c_str());
  const std::string outName = outPin.strName;
  const std::string inName = inPin.strName;
  m_pImpl->edgeTable.erase(found);
  outNode.pinSetConnected(outName, 'O', false);
  inNode.pinSetConnected(inName, 'I', false);
  update();
  return m_pImpl->edgeTable.size();
}

size_t CGraph::edges(std::vector<Edge>& list) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::edges");
  TQ_GRAPH_IMPL_CHECK();
  list.clear();
  if (nullptr == m_pImpl) return 0;
  for (const auto& [key, edge] : m_pImpl->edgeTable) list.push_back(edge);
  return list.size();
}

tqcore::CExpected<CGraph::Edge> CGraph::edgeByKey(const std::string& key) const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::edgeByKey");
  if (key.empty()) return TQ_ERROR("Edge key is empty");
  auto it = m_pImpl->edgeTable.find(key);
  if (it == m_pImpl->edgeTable.end()) return TQ_ERROR(tqcore::StringFormat("Edge with key %s not found", key.c_str()).c_str());
  return it->second;
}

tqcore::CExpected<size_t> CGraph::edgeEraseByKey(const std::string& key) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::edgeEraseByKey");
  auto exp = edgeByKey(key);
  if (exp.isError()) return exp.error();
  const Edge edge = exp.get();
  return disconnect(edge.idSrc(), edge.strSrcPinName(), edge.idTgt(), edge.strTgtPinName());
}

}  // namespace tqstream
