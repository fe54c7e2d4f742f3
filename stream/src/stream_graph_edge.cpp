#include <new>

#include "core_strings.h"
#include "core_trace.h"
#include "stream_graph.h"

TQ_TRACE_MODULE("stream_graph_edge");

namespace tqstream {

struct CGraph::Edge::Impl {
  uint32_t idSrc = 0;
  uint32_t idTgt = 0;
  std::string strSrcPinName;
  std::string strTgtPinName;
  std::string cachedKey;
  std::string keyGraphName;
};

#define TQ_EDGE_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL")

CGraph::Edge::Edge() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::Edge");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CGraph::Edge::Edge(uint32_t idSrc, const std::string& srcPinName, uint32_t idTgt, const std::string& tgtPinName)
    : Edge() {
  if (nullptr == m_pImpl) return;
  m_pImpl->idSrc = idSrc;
  m_pImpl->idTgt = idTgt;
  m_pImpl->strSrcPinName = srcPinName;
  m_pImpl->strTgtPinName = tgtPinName;
}

CGraph::Edge::Edge(const Edge& other) : m_pImpl(other.m_pImpl ? new (std::nothrow) Impl(*other.m_pImpl) : nullptr) {}

CGraph::Edge::Edge(Edge&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CGraph::Edge& CGraph::Edge::operator=(const Edge& other) {
  if (this != &other) {
    Impl* copy = other.m_pImpl ? new (std::nothrow) Impl(*other.m_pImpl) : nullptr;
    delete m_pImpl;
    m_pImpl = copy;
  }
  return *this;
}

CGraph::Edge& CGraph::Edge::operator=(Edge&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CGraph::Edge::~Edge() { delete m_pImpl; }

uint32_t CGraph::Edge::idSrc() const {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::idSrc");
  TQ_EDGE_IMPL_CHECK();
  return m_pImpl ? m_pImpl->idSrc : 0;
}

uint32_t CGraph::Edge::idTgt() const {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::idTgt");
  TQ_EDGE_IMPL_CHECK();
  return m_pImpl ? m_pImpl->idTgt : 0;
}

std::string CGraph::Edge::strSrcPinName() const {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::strSrcPinName");
  TQ_EDGE_IMPL_CHECK();
  return m_pImpl ? m_pImpl->strSrcPinName : std::string();
}

std::string CGraph::Edge::strTgtPinName() const {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::strTgtPinName");
  TQ_EDGE_IMPL_CHECK();
  return m_pImpl ? m_pImpl->strTgtPinName : std::string();
}

std::string CGraph::Edge::key(const CGraph& graph) const {
  TQ_TRACE_SCOPE("tqstream::CGraph::Edge::key");
  TQ_EDGE_IMPL_CHECK();
  if (nullptr == m_pImpl) return std::string();
  const std::string graphName = graph.name();
  if (graphName != m_pImpl->keyGraphName) m_pImpl->cachedKey.clear();
  if (!m_pImpl->cachedKey.empty()) return m_pImpl->cachedKey;
  const CGraphNodeAbstract& src = graph.nodeByID(m_pImpl->idSrc);
  const CGraphNodeAbstract& tgt = graph.nodeByID(m_pImpl->idTgt);
  const CGraphNodeAbstract::Pin& srcPin = src.pinGet(m_pImpl->strSrcPinName, 0);
  const CGraphNodeAbstract::Pin& tgtPin = tgt.pinGet(m_pImpl->strTgtPinName, 0);
  m_pImpl->cachedKey = tqcore::join({"EDGE", std::to_string(src.id()), src.uniqueTag(), srcPin.strName, srcPin.strType,
                                     std::to_string(tgt.id()), tgt.uniqueTag(), tgtPin.strName, tgtPin.strType},
                                    "-");
  m_pImpl->keyGraphName = graphName;
  return m_pImpl->cachedKey;
}

}  // namespace tqstream
