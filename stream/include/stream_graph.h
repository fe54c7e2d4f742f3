#pragma once
// Dataflow graph: node references (the nodes live in the process-wide instance table), edges
// from output pins to input pins, dynamic properties, ordering and runs, property-tree form and
// graph files. Node types and node instances are kept by the static members.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_progress_info.h"
#include "core_properties.h"
#include "stream_export.h"
#include "stream_gn_abstract.h"

namespace tqstream {

class CGraphContext;

class TQSTREAM_API CGraph {
 public:
  enum Type : uint8_t { kTYPE_GRAPH = 1, kTYPE_SUBGRAPH = 2 };
  enum NodeRunTag : uint8_t { kRUN = 0, kSKIP = 1 };
  enum NavMode : uint8_t { kNAV_DIRECT = 0, kNAV_RECURSIVE = 1 };
  enum PinGetterFilter : uint8_t { kPINS_ALL = 0, kPINS_CONNECTED = 1, kPINS_UNCONNECTED = 2 };

  using NodeFilter = std::function<bool(const CGraphNodeAbstract&)>;
  using ProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;
  using ContextFn = std::function<tqcore::CExpected<bool>(CGraphContext&)>;
  using PriorityEntry = std::pair<uint32_t, uint64_t>;
  using NodeListEntry = std::pair<uint32_t, std::string>;
  using PinListEntry = std::tuple<uint32_t, CGraphNodeAbstract::Pin, std::string>;
  using StepSlot = std::vector<uint32_t>;  // ascending node ids

  struct TQSTREAM_API Edge {
    Edge();
    Edge(uint32_t idSrc, const std::string& srcPinName, uint32_t idTgt, const std::string& tgtPinName);
    Edge(const Edge& other);
    Edge(Edge&& other) noexcept;
    Edge& operator=(const Edge& other);
    Edge& operator=(Edge&& other) noexcept;
    ~Edge();

    uint32_t idSrc() const;
    uint32_t idTgt() const;
    std::string strSrcPinName() const;
    std::string strTgtPinName() const;
    // The edge's key in that graph (cached per graph name).
    std::string key(const CGraph& graph) const;

   private:
    struct Impl;
    Impl* m_pImpl;
  };

  CGraph();
  CGraph(const std::string& name, Type type);
  CGraph(CGraph&& other);
  CGraph& operator=(CGraph&& other);
  CGraph(const CGraph&) = delete;
  CGraph& operator=(const CGraph&) = delete;
  virtual ~CGraph();

  std::string name() const;
  void setName(const std::string& name);
  uint32_t id() const;
  Type type() const;
  bool isSubGraph() const;
  tqcore::CProperties& dynamicProperties();
  const tqcore::CProperties& dynamicProperties() const;

  // Nodes
  tqcore::CExpected<size_t> nodeAdd(const CGraphNodeAbstract& node, NodeRunTag tag);
  tqcore::CExpected<size_t> nodeRemove(uint32_t id);
  CGraphNodeAbstract& nodeByID(uint32_t id);
  const CGraphNodeAbstract& nodeByID(uint32_t id) const;
  CGraphNodeAbstract& nodeByUniqueTag(const std::string& tag);
  const CGraphNodeAbstract& nodeByUniqueTag(const std::string& tag) const;
  bool nodeExists(uint32_t id) const;
  size_t nodes(std::vector<uint32_t>& ids, const NodeFilter& filter) const;
  size_t searchNodesByName(const std::string& name, std::vector<uint32_t>& ids) const;
  bool isInSkipList(uint32_t id) const;

  // Edges
  tqcore::CExpected<size_t> connect(uint32_t idSrc, const std::string& srcPin, uint32_t idTgt,
                                    const std::string& tgtPin, std::string& key);
  tqcore::CExpected<size_t> disconnect(uint32_t idSrc, const std::string& srcPin, uint32_t idTgt,
                                       const std::string& tgtPin);
  size_t edges(std::vector<Edge>& list) const;
  tqcore::CExpected<Edge> edgeByKey(const std::string& key) const;
  tqcore::CExpected<size_t> edgeEraseByKey(const std::string& key);

  // Ordering and runs
  tqcore::CExpected<uint64_t> executionPriorities(std::vector<PriorityEntry>& out) const;
  tqcore::CExpected<uint64_t> orderedNodeList(std::vector<StepSlot>& out) const;
  tqcore::CExpected<std::vector<NodeListEntry>> inputNodeListForNode(uint32_t id, std::vector<NodeListEntry>& list,
                                                                     NavMode mode) const;
  tqcore::CExpected<std::vector<NodeListEntry>> outputNodeListForNode(uint32_t id, std::vector<NodeListEntry>& list,
                                                                      NavMode mode) const;
  tqcore::CExpected<uint64_t> inputPinsOfAllNodes(std::vector<PinListEntry>& out, PinGetterFilter filter) const;
  tqcore::CExpected<uint64_t> outputPinsOfAllNodes(std::vector<PinListEntry>& out, PinGetterFilter filter) const;
  virtual tqcore::CExpected<uint64_t> runOnce(const ProgressFn& progress, const ContextFn& pre, const ContextFn& post);
  virtual tqcore::CExpected<uint64_t> runForEver(const ProgressFn& progress, const ContextFn& pre,
                                                 const ContextFn& post);
  virtual void update();
  virtual void reset();
  static tqcore::CExpected<bool> MirrorRunningGraphStatus(CGraph& dst, const CGraph& src);
  void dump(uint32_t channel) const;

  // Property tree and files
  tqcore::CProperties toProperties() const;
  tqcore::CExpected<uint64_t> fromProperties(const tqcore::CProperties& tree);
  static tqcore::CExpected<CGraph> FromFile(const std::string& path, Type type);
  static tqcore::CExpected<uint64_t> ToFile(const CGraph& graph, const std::string& path);

  // Node-type registry and node instance table (process-wide)
  static tqcore::CExpected<size_t> RegisterNodeType(const CGraphNodeAbstract& prototype);
  static tqcore::CExpected<size_t> UnregisterNodeType(const std::string& type);
  static bool IsNodeTypeRegistered(const std::string& type);
  static const CGraphNodeAbstract& PrototypeForType(const std::string& type);
  static tqcore::CExpected<tqcore::CProperties> GetNodeTypeData(const std::string& type);
  static tqcore::CExpected<size_t> EnumerateNodeTypes(std::vector<std::string>& types);
  static CGraphNodeAbstract& CreateNode(const std::string& type, const tqcore::CProperties& properties);
  static tqcore::CExpected<size_t> DestroyNode(const CGraphNodeAbstract& node);
  static CGraphNodeAbstract& GetNodeByID(uint32_t id);
  static bool NodeExists(uint32_t id);
  static tqcore::CExpected<size_t> EnumerateNodes(std::vector<uint32_t>& ids, const NodeFilter& filter);
  static tqcore::CExpected<size_t> SearchNodesByName(const std::string& name, std::vector<uint32_t>& ids);
  static void GarbageCollectNodeInstances();

  static CGraphContext& GetGraphContextNIL();

 protected:
  void setID(uint32_t id);
  void removeAllNodes();
  CGraphContext& gc();
  const CGraphContext& gc() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
