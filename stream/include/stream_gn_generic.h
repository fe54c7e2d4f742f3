#pragma once
// The language-executive node: ties a node to a script executive of the core's language
// interop service. Updating the node runs its configuration script on that executive; running
// it does nothing.
#include <string>

#include "stream_gn_abstract.h"

namespace tqstream {

class TQSTREAM_API CGraphNodeLE : public CGraphNodeAbstract {
 public:
  CGraphNodeLE();
  CGraphNodeLE(CGraphNodeLE&& other) noexcept;
  CGraphNodeLE& operator=(CGraphNodeLE&& other) noexcept;
  CGraphNodeLE(const CGraphNodeLE&) = delete;
  CGraphNodeLE& operator=(const CGraphNodeLE&) = delete;
  ~CGraphNodeLE() override;

  // Binds the node to the named executive; an unknown name leaves the node as it is.
  void characterize(const std::string& executiveName, const tqcore::CProperties& properties);

  static std::string Type();
  // "Stream::" and the bound executive's name.
  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;

 protected:
  CGraphNodeLE(const std::string& name, const tqcore::CProperties& properties);
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
