#pragma once
// Shared between the graph's source files: the graph's private implementation, the process-wide
// node tables and the graph trace module (one module for all of them: errors name "stream_graph").
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_trace.h"
#include "stream_graph.h"
#include "stream_graph_context.h"

namespace tqstream {
namespace detail {

tqcore::CCoreTraceModule& GraphModule();
}  // namespace detail

// Opens a scope in the graph's trace module (the graph's sources share one module).
#define TQ_GRAPH_SCOPE(fn)                                          \
  tqcore::CCoreTraceModule& ___cm = ::tqstream::detail::GraphModule(); \
  TQ_TRACE_SCOPE(fn)

namespace detail {

// Protected node members the library's free functions need.
struct SNodeAccess {
  static int32_t refCount(const CGraphNodeAbstract& node) { return node.refCount(); }
  static std::string uniqueTag(const CGraphNodeAbstract& node) { return node.uniqueTag(); }
};

// The node-type registry and the node instance table.
struct SNodeTables {
  std::recursive_mutex lock;
  std::map<uint32_t, CGraphNodeAbstract*> instances;
  std::map<std::string, CGraphNodeAbstract*> prototypes;
  std::set<uint32_t> usedIds;
  // Instances that a graph released (their reference count fell below 1 on removal); the
  // collection that ends a graph's destruction destroys only these.
  std::set<uint32_t> released;
  uint32_t nextId = 0;
  uint32_t graphCounter = 0;
};
SNodeTables& Tables();

// Destroys the released instances that no graph uses any more.
void CollectReleasedNodeInstances();

// Header defaults of the dynamic properties (set where missing).
void SetHeaderDefaults(tqcore::CProperties& dynamic);

}  // namespace detail

// Context construction is protected; the graph makes its own.
struct CGraphContextAccess {
  static CGraphContext Make();
};

struct CGraph::Impl {
  std::set<uint32_t> skipList;
  std::map<uint32_t, std::string> nodeTable;
  std::map<std::string, uint32_t> m_mapIDByUniqueTag;
  std::map<std::string, Edge> edgeTable;
  mutable std::vector<StepSlot> orderCache;
  CGraphContext context;
  tqcore::CProperties dynamic;
  uint32_t id = 0xFFFFFFFFu;
  Type type = kTYPE_GRAPH;
  uint32_t tagCounter = 0;
  bool beingDestroyed = false;

  Impl() : context(CGraphContextAccess::Make()) {}
  bool isInSkipList(uint32_t nodeId) const { return skipList.count(nodeId) != 0; }
};

}  // namespace tqstream
