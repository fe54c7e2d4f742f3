#include "stream_graph_context.h"

#include <map>
#include <mutex>
#include <new>

#include "acc_hd_loader_ref.h"
#include "acc_image2d.h"
#include "acc_image3d.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_registry_image3d.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "stream_graph.h"
#include "stream_graph_internal.h"

TQ_TRACE_MODULE("stream_graph_context");

namespace tqstream {

namespace {

struct SRetainedTypes {
  std::mutex lock;
  std::map<std::string, RetainedRelease> types;
};

SRetainedTypes& Retained() {
  static SRetainedTypes* p = [] {
    auto* r = new SRetainedTypes();
    // Images and band stacks travel as registry identifiers that go back to their registry.
    r->types[tqcore::GetPublicTypeName<tqacc::CImage2D>()] = ReleaseImage2DIdentifier;
    r->types[tqcore::GetPublicTypeName<tqacc::CImage3D>()] = ReleaseImage3DIdentifier;
    // Loaders, property sets and buffers are kept across resets; nothing to release for them.
    r->types[tqcore::GetPublicTypeName<tqacc::CHDLoaderRef>()] = nullptr;
    r->types[tqcore::GetPublicTypeName<tqcore::CProperties>()] = nullptr;
    r->types[tqcore::GetPublicTypeName<tqcore::CBuffer>()] = nullptr;
    return r;
  }();
  return *p;
}

bool IsRetained(const std::string& type, RetainedRelease* pRelease) {
  SRetainedTypes& r = Retained();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.types.find(type);
  if (it == r.types.end()) return false;
  if (pRelease != nullptr) *pRelease = it->second;
  return true;
}

// Gives an identifier back to the registry service R when that service still exists and holds it.
template <typename R>
tqcore::CExpected<bool> ReleaseIdentifier(uint32_t id) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  // A context that outlives the image registry has nothing left to give back.
  if (!manager.exists(R::Type())) return false;
  auto& registry = manager.service<R>();
  if (!registry.contains(id)) return false;
  return registry.itemRemove(id);
}

std::string PinKey(uint32_t nodeId, const std::string& pin) { return std::to_string(nodeId) + "." + pin; }

}  // namespace

tqcore::CExpected<bool> ReleaseImage2DIdentifier(uint32_t id) {
  TQ_TRACE_SCOPE("tqstream::ReleaseImage2DIdentifier");
  return ReleaseIdentifier<tqacc::CCSImage2DRegistry>(id);
}

tqcore::CExpected<bool> ReleaseImage3DIdentifier(uint32_t id) {
  TQ_TRACE_SCOPE("tqstream::ReleaseImage3DIdentifier");
  return ReleaseIdentifier<tqacc::CCSImage3DRegistry>(id);
}

void RegisterRetainedType(const std::string& publicTypeName, const RetainedRelease& release) {
  SRetainedTypes& r = Retained();
  std::lock_guard<std::mutex> guard(r.lock);
  r.types[publicTypeName] = release;
}

void UnregisterRetainedType(const std::string& publicTypeName) {
  SRetainedTypes& r = Retained();
  std::lock_guard<std::mutex> guard(r.lock);
  r.types.erase(publicTypeName);
}

struct CGraphContext::Impl {
  CGraph* m_pGraph = nullptr;
  CGraphNodeAbstract* m_pNodeCur = nullptr;
  std::map<std::string, tqcore::CHeapBuffer> m_mapDataForPin;
  std::map<std::string, std::string> m_mapSP4TP;
  ProgressFn m_fnProgressCallBack;
  std::map<std::string, int32_t> m_mapRefCnt;
  std::map<std::string, std::string> m_mapRefCntSP4TP;
  bool m_bNIL = false;
  std::map<std::string, std::string> m_mapTypeForPin;
  std::map<std::string, tqcore::CHeapBuffer> m_mapLeftoverDataForPin;

  void collectLeftovers() {
    for (const auto& [key, type] : m_mapTypeForPin) {
      if (!IsRetained(type, nullptr)) continue;
      auto it = m_mapDataForPin.find(key);
      if (it != m_mapDataForPin.end()) m_mapLeftoverDataForPin[key] = it->second;
    }
  }

  // Identifiers of retained data that no consumer released go back to their owner.
  void releaseLeftovers() {
    for (const auto& [key, type] : m_mapTypeForPin) {
      RetainedRelease release;
      if (!IsRetained(type, &release) || !release) continue;
      auto it = m_mapLeftoverDataForPin.find(key);
      if (it == m_mapLeftoverDataForPin.end() || it->second.countInBytes() < 4) continue;
      const tqcore::CUnsafeBufferReader reader(it->second);
      uint32_t id = 0;
      std::memcpy(&id, reader.unsafeBytePtrAt(0), sizeof(id));
      auto r = release(id);
      if (r.isError()) tqcore::CConsole::GetInstance().perr("[GRAPH-CONTEXT]:    %s.\n", r.error().messageOnly());
    }
  }

  ~Impl() {
    collectLeftovers();
    releaseLeftovers();
  }
};

CGraphContext CGraphContextAccess::Make() { return CGraphContext(); }

#define TQ_CTX_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL")

CGraphContext::CGraphContext() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::CGraphContext");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CGraphContext::CGraphContext(CGraphContext&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CGraphContext& CGraphContext::operator=(CGraphContext&& other) {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CGraphContext::~CGraphContext() { delete m_pImpl; }

CGraphContext CGraphContext::GetNIL() {
  CGraphContext ctx;
  if (ctx.m_pImpl != nullptr) ctx.m_pImpl->m_bNIL = true;
  return ctx;
}

CGraphContext& CGraph::GetGraphContextNIL() {
  static CGraphContext nil = CGraphContext::GetNIL();
  return nil;
}

CGraph& CGraphContext::graph() {
  return const_cast<CGraph&>(static_cast<const CGraphContext*>(this)->graph());
}

const CGraph& CGraphContext::graph() const {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::graph");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pGraph, "Pointer to graph is NULL");
  return *m_pImpl->m_pGraph;
}

CGraphNodeAbstract& CGraphContext::currentNode() {
  return const_cast<CGraphNodeAbstract&>(static_cast<const CGraphContext*>(this)->currentNode());
}

const CGraphNodeAbstract& CGraphContext::currentNode() const {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::currentNode");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pNodeCur, "NULL node pointer");
  return *m_pImpl->m_pNodeCur;
}

bool CGraphContext::isCurrentNodeSet() const {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::isCurrentNodeSet");
  TQ_CTX_IMPL_CHECK();
  return m_pImpl->m_pNodeCur != nullptr;
}

bool CGraphContext::isNIL() const {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::isNIL");
  TQ_CTX_IMPL_CHECK();
  return m_pImpl->m_bNIL;
}

void CGraphContext::dump() const {}

CGraphContext::ProgressFn CGraphContext::progressCallBack() const {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::progressCallBack");
  TQ_CTX_IMPL_CHECK();
  return m_pImpl->m_fnProgressCallBack;
}

void CGraphContext::reset() {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::reset");
  TQ_CTX_IMPL_CHECK();
  if (nullptr == m_pImpl->m_pGraph) return;
  m_pImpl->collectLeftovers();
  m_pImpl->m_mapDataForPin.clear();
  m_pImpl->m_mapSP4TP.clear();
  m_pImpl->m_mapRefCntSP4TP.clear();
  m_pImpl->m_mapRefCnt.clear();
  m_pImpl->m_fnProgressCallBack = nullptr;
  m_pImpl->m_pGraph = nullptr;
  m_pImpl->m_pNodeCur = nullptr;
}

void CGraphContext::setCurrentGraph(CGraph* pGraph) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setCurrentGraph");
  TQ_CTX_IMPL_CHECK();
  m_pImpl->m_pGraph = pGraph;
}

void CGraphContext::setCurrentNode(CGraphNodeAbstract& node) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setCurrentNode");
  TQ_CTX_IMPL_CHECK();
  m_pImpl->m_pNodeCur = node.isNIL() ? nullptr : &node;
}

void CGraphContext::setNIL(bool nil) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setNIL");
  TQ_CTX_IMPL_CHECK();
  m_pImpl->m_bNIL = nil;
}

void CGraphContext::setProgressCallBack(const ProgressFn& fn) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setProgressCallBack");
  TQ_CTX_IMPL_CHECK();
  m_pImpl->m_fnProgressCallBack = fn;
}

tqcore::CExpected<uint64_t> CGraphContext::setData(const std::string& type, const CGraphNodeAbstract& node,
                                                   const CGraphNodeAbstract::Pin& pin, const void* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setData");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pNodeCur, "NULL node pointer");
  TQ_BUG_IF(type.empty(), "Type string is empty");
  if (m_pImpl->m_bNIL) return TQ_ERROR("Context is NIL");
  if (nullptr == data)
    return TQ_ERROR(tqcore::StringFormat("For node %u (name=%s) pin %s, pointer to data is NULL", node.id(),
                                         node.name().c_str(), pin.strName.c_str())
                        .c_str());
  if (0 == size) return uint64_t(0);
  // A graph without any edge keeps the data under the pin's own key like any unconsumed output:
  // a sub-graph of free relay nodes hands its outputs on from there.
  std::vector<CGraph::Edge> edges;
  (void)graph().edges(edges);
  const std::string srcKey = PinKey(node.id(), pin.strName);
  auto store = [&]() {
    if (m_pImpl->m_mapDataForPin.count(srcKey) == 0)
      m_pImpl->m_mapDataForPin.emplace(srcKey, tqcore::CHeapBuffer::FromData(data, size, 0, ___ct, __LINE__));
  };
  uint64_t matched = 0;
  for (const CGraph::Edge& e : edges) {
    if (e.idSrc() != node.id() || e.strSrcPinName() != pin.strName) continue;
    store();
    m_pImpl->m_mapTypeForPin[srcKey] = type;
    m_pImpl->m_mapSP4TP.emplace(PinKey(e.idTgt(), e.strTgtPinName()), srcKey);
    ++matched;
  }
  if (0 == matched) {
    store();
    m_pImpl->m_mapSP4TP.emplace(srcKey, srcKey);
  }
  return matched;
}

tqcore::CExpected<const void*> CGraphContext::getData(const std::string& type, const CGraphNodeAbstract& node,
                                                      const CGraphNodeAbstract::Pin& pin, uint64_t* pSzDataSizeOut) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::getData");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pNodeCur, "NULL node pointer");
  TQ_BUG_IF(nullptr == pSzDataSizeOut, "Pointer to size is NULL");
  TQ_BUG_IF(type.empty(), "Type string is empty");
  if (m_pImpl->m_bNIL) return TQ_ERROR("Context is NIL");
  const std::string tgtKey = PinKey(node.id(), pin.strName);
  auto routed = m_pImpl->m_mapSP4TP.find(tgtKey);
  if (routed == m_pImpl->m_mapSP4TP.end()) {
    return tqcore::CError(__LINE__, ___ct.modName(), ___ct.funName(),
                          tqcore::StringFormat("No source pin found for target pin (%u) %s.%s", node.id(),
                                               node.name().c_str(), pin.strName.c_str())
                              .c_str(),
                          tqcore::CError::kERROR, 1);
  }
  const std::string& strSrcPin = routed->second;
  const std::string who = tqcore::StringFormat("(%u) %s.%s", node.id(), node.name().c_str(), pin.strName.c_str());
  auto it = m_pImpl->m_mapDataForPin.find(strSrcPin);
  if (it == m_pImpl->m_mapDataForPin.end()) {
    TQ_BUG("0 == m_pImpl->m_mapDataForPin.count(strSrcPin)", ("Data not available in data table for pin " + who).c_str());
    return TQ_ERROR("Data not available");
  }
  const tqcore::CHeapBuffer& buf = it->second;
  if (buf.isNIL()) {
    TQ_BUG("buf.isNIL()", ("NIL buffer detected for pin " + who).c_str());
    return TQ_ERROR("NIL buffer");
  }
  const tqcore::CUnsafeBufferReader reader(buf);
  const void* pDataRet = reader.unsafeBytePtrAt(0);
  if (nullptr == pDataRet) {
    TQ_BUG("nullptr == pDataRet", ("NULL data pointer for pin " + who).c_str());
    return TQ_ERROR("NULL data pointer");
  }
  if (pSzDataSizeOut != nullptr) *pSzDataSizeOut = buf.countInBytes();
  return pDataRet;
}

tqcore::CExpected<uint64_t> CGraphContext::forward(const std::string& inputPin, const std::string& outputPin) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::forward");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pGraph, "Pointer to graph is NULL");
  if (m_pImpl->m_bNIL) return TQ_ERROR("Context is NIL");
  if (nullptr == m_pImpl->m_pNodeCur) return TQ_ERROR("Current node not set");
  CGraphNodeAbstract& node = *m_pImpl->m_pNodeCur;
  if (node.isNIL()) return TQ_ERROR("Current node is NIL");
  const CGraphNodeAbstract::Pin& in = node.pinGet(inputPin, 'I');
  const CGraphNodeAbstract::Pin& out = node.pinGet(outputPin, 'O');
  if (in.isNIL()) return TQ_ERROR(tqcore::StringFormat("No input pin found with name \"%s\"", inputPin.c_str()).c_str());
  if (out.isNIL()) return TQ_ERROR(tqcore::StringFormat("No output pin found with name \"%s\"", outputPin.c_str()).c_str());
  if (in.strType != out.strType)
    return TQ_ERROR(tqcore::StringFormat("Data type mismatch: input %s, output %s", in.strType.c_str(), out.strType.c_str()).c_str());
  uint64_t size = 0;
  auto data = getData(in.strType, node, in, &size);
  if (data.isError()) {
    const tqcore::CError& e = data.error();
    if (1 == e.code()) return uint64_t(0);
    return e;
  }
  return setData(out.strType, node, out, data.get(), size);
}

tqcore::CExpected<uint64_t> CGraphContext::transfer(const CGraphNodeAbstract& srcNode,
                                                    const CGraphNodeAbstract::Pin& srcPin, CGraphContext& tgtContext,
                                                    CGraphNodeAbstract& tgtNode, CGraphNodeAbstract::Pin& tgtPin) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::transfer");
  TQ_CTX_IMPL_CHECK();
  if (srcNode.isNIL()) return TQ_ERROR("Source node is NIL");
  if (tgtNode.isNIL()) return TQ_ERROR("Target node is NIL");
  if (srcPin.isNIL()) return TQ_ERROR("Source pin is NIL");
  if (tgtPin.isNIL()) return TQ_ERROR("Target pin is NIL");
  if (srcPin.strType != tgtPin.strType)
    return TQ_ERROR(tqcore::StringFormat("Data type mismatch: source %s, target %s", srcPin.strType.c_str(), tgtPin.strType.c_str()).c_str());
  tgtContext.setCurrentNode(tgtNode);
  uint64_t size = 0;
  auto data = getData(srcPin.strType, srcNode, srcPin, &size);
  if (data.isError()) {
    const tqcore::CError& e = data.error();
    if (1 == e.code()) return uint64_t(0);
    return e;
  }
  Impl& t = *tgtContext.m_pImpl;
  const std::string srcKey = PinKey(srcNode.id(), srcPin.strName);
  const std::string tgtKey = PinKey(tgtNode.id(), tgtPin.strName);
  if (t.m_mapDataForPin.count(srcKey) == 0)
    t.m_mapDataForPin.emplace(srcKey, tqcore::CHeapBuffer::FromData(data.get(), size, 0, ___ct, __LINE__));
  t.m_mapSP4TP.emplace(tgtKey, srcKey);
  t.m_mapRefCntSP4TP.emplace(tgtKey, srcKey);
  t.m_mapRefCnt[srcKey] = 0;
  uint64_t count = 0;
  if (t.m_pGraph != nullptr) {
    std::vector<CGraph::Edge> edges;
    if (t.m_pGraph->edges(edges) != 0) {
      for (const CGraph::Edge& e : edges) {
        if (e.idSrc() != tgtNode.id() || e.strSrcPinName() != tgtPin.strName) continue;
        const std::string consumer = PinKey(e.idTgt(), e.strTgtPinName());
        t.m_mapSP4TP.emplace(consumer, srcKey);
        t.m_mapRefCntSP4TP.emplace(consumer, srcKey);
        ++count;
      }
      t.m_mapRefCnt[srcKey] = int32_t(count);
    }
  }
  return count;
}

void CGraphContext::setRefCountFor(const CGraph& graph, const CGraphNodeAbstract& node,
                                   const CGraphNodeAbstract::Pin& pin) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::setRefCountFor");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pNodeCur, "NULL node pointer");
  std::vector<CGraph::Edge> edges;
  if (0 == graph.edges(edges)) return;
  const std::string srcKey = PinKey(node.id(), pin.strName);
  int32_t count = 0;
  for (const CGraph::Edge& e : edges) {
    if (e.idSrc() != node.id() || e.strSrcPinName() != pin.strName) continue;
    ++count;
    m_pImpl->m_mapRefCntSP4TP.emplace(PinKey(e.idTgt(), e.strTgtPinName()), srcKey);
  }
  m_pImpl->m_mapRefCnt[srcKey] = count;
}

int32_t CGraphContext::decRefCountFor(const CGraph&, const CGraphNodeAbstract& node, const CGraphNodeAbstract::Pin& pin) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::decRefCountFor");
  TQ_CTX_IMPL_CHECK();
  TQ_BUG_IF(nullptr == m_pImpl->m_pNodeCur, "NULL node pointer");
  const std::string tgtkey = PinKey(node.id(), pin.strName);
  auto routed = m_pImpl->m_mapRefCntSP4TP.find(tgtkey);
  if (routed == m_pImpl->m_mapRefCntSP4TP.end()) {
    TQ_BUG("0 == m_pImpl->m_mapRefCntSP4TP.count(tgtkey)",
           tqcore::StringFormat("Expected key \"%s\" not found in map", tgtkey.c_str()).c_str());
    return -1;
  }
  const std::string srcKey = routed->second;
  auto count = m_pImpl->m_mapRefCnt.find(srcKey);
  if (count == m_pImpl->m_mapRefCnt.end()) {
    TQ_BUG("0 == m_pImpl->m_mapRefCnt.count(srcKey)",
           tqcore::StringFormat("Expected key \"%s\" not found in map", srcKey.c_str()).c_str());
    return -1;
  }
  const int32_t refcnt = count->second;
  TQ_BUG_IF(refcnt < 0, "Unexpected negative ref-count");
  m_pImpl->m_mapRefCntSP4TP.erase(routed);
  const int32_t left = refcnt - 1;
  if (left <= 0) {
    m_pImpl->m_mapRefCnt.erase(count);
  } else {
    count->second = left;
  }
  return left;
}

tqcore::CExpected<bool> CGraphContext::merge(CGraphContext& gc) {
  TQ_TRACE_SCOPE("tqstream::CGraphContext::merge");
  TQ_CTX_IMPL_CHECK();
  if (nullptr == gc.m_pImpl) {
    TQ_BUG("nullptr == gc.m_pImpl", "External Impl is NULL");
    return TQ_ERROR("External Impl is NULL");
  }
  if (&gc == this) return TQ_ERROR("Strange, merging this context with itself (same address)");
  if (&graph() == &gc.graph()) return TQ_ERROR("Both contexts have same graph pointer");
  if (graph().id() == gc.graph().id()) return TQ_ERROR("Both contexts have reference graph with the same identifier");
  Impl& a = *m_pImpl;
  Impl& b = *gc.m_pImpl;
  for (const auto& [k, v] : b.m_mapDataForPin) a.m_mapDataForPin.emplace(k, v);
  for (const auto& [k, v] : b.m_mapSP4TP) a.m_mapSP4TP.emplace(k, v);
  for (const auto& [k, v] : b.m_mapRefCnt) a.m_mapRefCnt.emplace(k, v);
  for (const auto& [k, v] : b.m_mapRefCntSP4TP) a.m_mapRefCntSP4TP.emplace(k, v);
  b.m_mapDataForPin = a.m_mapDataForPin;
  b.m_mapSP4TP = a.m_mapSP4TP;
  b.m_mapRefCnt = a.m_mapRefCnt;
  b.m_mapRefCntSP4TP = a.m_mapRefCntSP4TP;
  return true;
}

}  // namespace tqstream
