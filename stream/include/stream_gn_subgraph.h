#pragma once
// The sub-graph node: embeds a graph file as one node. The inner graph's free pins become the
// node's pins; a run copies the outer inputs into the inner graph, runs it once and copies the
// inner results to the outer outputs.
#include <string>

#include "stream_gn_abstract.h"

namespace tqstream {

class TQSTREAM_API CGraphNodeSubGraph : public CGraphNodeAbstract {
 public:
  CGraphNodeSubGraph();
  CGraphNodeSubGraph(CGraphNodeSubGraph&& other) noexcept;
  CGraphNodeSubGraph& operator=(CGraphNodeSubGraph&& other) noexcept;
  CGraphNodeSubGraph(const CGraphNodeSubGraph&) = delete;
  CGraphNodeSubGraph& operator=(const CGraphNodeSubGraph&) = delete;
  ~CGraphNodeSubGraph() override;

  static std::string Type();
  std::string type() const override;
  bool isBeingDestroyed() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;

 protected:
  CGraphNodeSubGraph(const std::string& name, const tqcore::CProperties& properties);
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
