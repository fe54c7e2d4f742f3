// The process-wide node-type registry and node instance table (static members of CGraph).
#include "core_format.h"
#include "core_trace.h"
#include "stream_graph_internal.h"

namespace tqstream {


using Guard = std::lock_guard<std::recursive_mutex>;

tqcore::CExpected<size_t> CGraph::RegisterNodeType(const CGraphNodeAbstract& prototype) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::RegisterNodeType");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  if (prototype.isNIL()) return TQ_ERROR("Prototype cannot be NIL");
  const std::string type = prototype.type();
  if (t.prototypes.count(type) != 0)
    return TQ_ERROR(tqcore::StringFormat("Prototype %s already registered", type.c_str()).c_str());
  CGraphNodeAbstract* pClone = prototype.clone("__RESERVED_PROTOTYPE__", tqcore::CProperties());
  if (nullptr == pClone) return TQ_ERROR(tqcore::StringFormat("Cloning prototype %s returned NULL", type.c_str()).c_str());
  if (pClone->isNIL()) {
    delete pClone;
    return TQ_ERROR(tqcore::StringFormat("Cloning prototype %s returned NIL", type.c_str()).c_str());
  }
  pClone->data() = prototype.data();
  pClone->control() = prototype.control();
  // The copied control carries the registered node's name; a prototype keeps its reserved one.
  pClone->setName("__RESERVED_PROTOTYPE__");
  t.prototypes[type] = pClone;
  return t.prototypes.size();
}

tqcore::CExpected<size_t> CGraph::UnregisterNodeType(const std::string& type) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::UnregisterNodeType");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  if (type.empty()) return TQ_ERROR("Empty type passed as input");
  auto it = t.prototypes.find(type);
  if (it == t.prototypes.end())
    return TQ_ERROR(tqcore::StringFormat("Node-type %s not found in registry", type.c_str()).c_str());
  TQ_BUG_IF(nullptr == it->second, "NULL prototype pointer");
  delete it->second;
  t.prototypes.erase(it);
  return t.prototypes.size();
}

namespace {
// The registered prototype, or null (an empty type is simply not found).
CGraphNodeAbstract* FindPrototype(const std::string& type, const tqcore::CCoreTrace& ___ct) {
  auto& t = detail::Tables();
  if (type.empty()) return nullptr;
  auto it = t.prototypes.find(type);
  if (it == t.prototypes.end()) return nullptr;
  CGraphNodeAbstract* p_prototype = it->second;
  TQ_BUG_IF(nullptr == p_prototype, "NULL prototype pointer");
  return p_prototype;
}
}  // namespace

bool CGraph::IsNodeTypeRegistered(const std::string& type) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::IsNodeTypeRegistered");
  Guard guard(detail::Tables().lock);
  return FindPrototype(type, ___ct) != nullptr;
}

const CGraphNodeAbstract& CGraph::PrototypeForType(const std::string& type) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::PrototypeForType");
  Guard guard(detail::Tables().lock);
  CGraphNodeAbstract* p = FindPrototype(type, ___ct);
  return p != nullptr ? *p : CGraphNodeNIL::Get();
}

tqcore::CExpected<tqcore::CProperties> CGraph::GetNodeTypeData(const std::string& type) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::GetNodeTypeData");
  Guard guard(detail::Tables().lock);
  CGraphNodeAbstract* p = FindPrototype(type, ___ct);
  if (nullptr == p) return TQ_ERROR(tqcore::StringFormat("Node-type %s not found in registry", type.c_str()).c_str());
  return p->data();
}

tqcore::CExpected<size_t> CGraph::EnumerateNodeTypes(std::vector<std::string>& types) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::EnumerateNodeTypes");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  for (const auto& [name, p] : t.prototypes) types.push_back(name);
  return types.size();
}

CGraphNodeAbstract& CGraph::CreateNode(const std::string& type, const tqcore::CProperties& properties) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::CreateNode");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  CGraphNodeAbstract* p_prototype = FindPrototype(type, ___ct);
  if (nullptr == p_prototype) return CGraphNodeNIL::Get();
  uint32_t id = t.nextId;
  while (t.usedIds.count(id) != 0) t.nextId = ++id;
  t.usedIds.insert(id);
  const std::string name = tqcore::StringFormat("N%08x", id);
  CGraphNodeAbstract* p_cloned = p_prototype->clone(name, properties);
  if (nullptr == p_cloned) {
    TQ_BUG("nullptr == p_cloned", "Clone pointer cannot be NULL");
    return CGraphNodeNIL::Get();
  }
  if (name != p_cloned->name()) {
    TQ_BUG("name != p_cloned->name()", "Name mismatch");
    delete p_cloned;
    return CGraphNodeNIL::Get();
  }
  p_cloned->setID(id);
  t.instances[id] = p_cloned;
  return *p_cloned;
}

tqcore::CExpected<size_t> CGraph::DestroyNode(const CGraphNodeAbstract& node) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::DestroyNode");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  if (node.isNIL()) return TQ_ERROR("NIL node passed as input");
  if (node.isBeingDestroyed()) return t.instances.size();
  const uint32_t id = node.id();
  auto it = t.instances.find(id);
  if (it == t.instances.end())
    return TQ_ERROR(tqcore::StringFormat("Node %u (%s) not found in registry", id, node.name().c_str()).c_str());
  CGraphNodeAbstract* pNode = it->second;
  if (nullptr == pNode) {
    TQ_BUG("nullptr == pNode", "No instance found for id");
    return t.instances.size();
  }
  if (pNode->isNIL()) {
    TQ_BUG("pNode->isNIL()", "NIL node found in registry");
    return t.instances.size();
  }
  t.instances.erase(it);
  t.released.erase(id);
  // The node's destructor may re-enter the tables (a node owning an inner graph).
  delete pNode;
  return t.instances.size();
}

CGraphNodeAbstract& CGraph::GetNodeByID(uint32_t id) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::GetNodeByID");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  if (CGraphNodeAbstract::kINVALID_ID == id) {
    TQ_BUG("CGraphNodeAbstract::ID(-1) == id", "Invalid identifier");
    return CGraphNodeNIL::Get();
  }
  auto it = t.instances.find(id);
  if (it == t.instances.end()) return CGraphNodeNIL::Get();
  CGraphNodeAbstract* pNode = it->second;
  if (nullptr == pNode) {
    TQ_BUG("nullptr == pNode", "NULL node pointer by id");
    return CGraphNodeNIL::Get();
  }
  return *pNode;
}

bool CGraph::NodeExists(uint32_t id) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::NodeExists");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  auto it = t.instances.find(id);
  if (it == t.instances.end()) return false;
  TQ_BUG_IF(nullptr == it->second, "NULL node pointer");
  return true;
}

tqcore::CExpected<size_t> CGraph::EnumerateNodes(std::vector<uint32_t>& ids, const NodeFilter& filter) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::EnumerateNodes");
  auto& t = detail::Tables();
  Guard guard(t.lock);
  for (const auto& [id, pNode] : t.instances) {
    if (nullptr == pNode) continue;
    if (filter && !filter(*pNode)) continue;
    ids.push_back(id);
  }
  return ids.size();
}

tqcore::CExpected<size_t> CGraph::SearchNodesByName(const std::string& name, std::vector<uint32_t>& ids) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::SearchNodesByName");
  return EnumerateNodes(ids, [&](const CGraphNodeAbstract& n) { return n.name() == name; });
}

namespace {
void DestroyListed(const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) {
    // Destroying one node can destroy others on the way: look each one up again.
    CGraphNodeAbstract& node = CGraph::GetNodeByID(id);
    if (node.isNIL()) continue;
    auto exp = CGraph::DestroyNode(node);
    if (exp.isError()) (void)exp.error();
  }
}
}  // namespace

void CGraph::GarbageCollectNodeInstances() {
  TQ_GRAPH_SCOPE("tqstream::CGraph::GarbageCollectNodeInstances");
  std::vector<uint32_t> ids;
  auto exp = EnumerateNodes(ids, [](const CGraphNodeAbstract& n) { return n.refCount() < 1; });
  if (exp.isError()) (void)exp.error();
  DestroyListed(ids);
}

void detail::CollectReleasedNodeInstances() {
  std::vector<uint32_t> ids;
  {
    auto& t = Tables();
    Guard guard(t.lock);
    for (uint32_t id : t.released) {
      auto it = t.instances.find(id);
      if (it != t.instances.end() && it->second != nullptr && detail::SNodeAccess::refCount(*it->second) < 1) ids.push_back(id);
    }
  }
  DestroyListed(ids);
}

}  // namespace tqstream
