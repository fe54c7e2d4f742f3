#pragma once
// The relay node: one data input and one data output of a chosen type; a run copies what arrived
// at the input to the output. Inside a stored graph its free pins become the embedding node's pins.
#include <string>

#include "stream_gn_abstract.h"

namespace tqstream {

class TQSTREAM_API CGraphNodeIO : public CGraphNodeAbstract {
 public:
  CGraphNodeIO();
  CGraphNodeIO(CGraphNodeIO&& other) noexcept;
  CGraphNodeIO& operator=(CGraphNodeIO&& other) noexcept;
  CGraphNodeIO(const CGraphNodeIO&) = delete;
  CGraphNodeIO& operator=(const CGraphNodeIO&) = delete;
  ~CGraphNodeIO() override;

  static std::string Type();
  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;

 protected:
  CGraphNodeIO(const std::string& name, const tqcore::CProperties& properties);
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
