#pragma once
// The constant node: one output pin per value type, each run writes the value held in its data.
#include <string>

#include "stream_gn_abstract.h"

namespace tqacc {
class CImage3D;
}

namespace tqstream {

class TQSTREAM_API CGraphNodeConst : public CGraphNodeAbstract {
 public:
  CGraphNodeConst();
  CGraphNodeConst(CGraphNodeConst&& other) noexcept;
  CGraphNodeConst& operator=(CGraphNodeConst&& other) noexcept;
  CGraphNodeConst(const CGraphNodeConst&) = delete;
  CGraphNodeConst& operator=(const CGraphNodeConst&) = delete;
  ~CGraphNodeConst() override;

  static std::string Type();
  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;

 protected:
  CGraphNodeConst(const std::string& name, const tqcore::CProperties& properties);
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

class CGraph;
// Reserved entry point: always answers "Not implemented yet".
TQSTREAM_API tqcore::CExpected<tqacc::CImage3D> GetProcessedImageByGraph(const std::string& text, const CGraph& graph);

}  // namespace tqstream
