#pragma once
// Invoker nodes: plug-ins add node kinds by registering, under the kind's name, a bundle of
// callbacks (the invoker). One generic node class takes its pins, help text, defaults and
// behaviour from the invoker registered under its name. The registry is process-wide.
#include <functional>
#include <string>
#include <vector>

#include "stream_gn_abstract.h"

namespace tqstream {

class CGraphContext;

class TQSTREAM_API CGraphNodeInvoker : public CGraphNodeAbstract {
 public:
  // One pin description: public type name, pin name, 'I' or 'O'.
  struct PinSpec {
    std::string type;
    std::string name;
    uint8_t direction = 0;
  };
  // What the defaults callback may fill in.
  struct NodeProperties {
    tqcore::CProperties& control;
    tqcore::CProperties& globals;
    tqcore::CProperties& data;
    CGraphNodeAbstract& node;
  };
  // The callback bundle; every member may be empty, pins and run are required for a node kind.
  struct Invoker {
    std::function<tqcore::CExpected<uint64_t>(std::vector<PinSpec>&)> pins;
    std::function<tqcore::CExpected<bool>(std::string&)> help;
    std::function<tqcore::CExpected<bool>(const NodeProperties&)> defaults;
    std::function<tqcore::CExpected<uint64_t>(CGraphContext&)> run;
    std::function<void(CGraphNodeAbstract&)> update;
    std::function<void(CGraphNodeAbstract&)> reset;
    std::function<void(CGraphNodeAbstract&)> destroy;
  };

  CGraphNodeInvoker();
  CGraphNodeInvoker(const CGraphNodeInvoker& other);
  CGraphNodeInvoker& operator=(const CGraphNodeInvoker& other);
  CGraphNodeInvoker(CGraphNodeInvoker&& other) noexcept;
  CGraphNodeInvoker& operator=(CGraphNodeInvoker&& other) noexcept;
  ~CGraphNodeInvoker() override;

  // Binds the node to a registered invoker: pins, help, defaults, then the properties merged
  // into the data. An unknown name leaves the node as it is.
  void characterize(const std::string& invokerName, const tqcore::CProperties& properties);
  void* opaqueUserData() const;
  void setOpaqueUserData(void* pointer);

  static std::string Type();
  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;

 protected:
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// The invoker registry. Registration and removal happen on the main thread; each successful
// change rebuilds the graph service's node types when that service exists.
TQSTREAM_API void RegisterInvoker(const std::string& name, const CGraphNodeInvoker::Invoker& invoker);
TQSTREAM_API void UnregisterInvoker(const std::string& name);
TQSTREAM_API bool InvokerExists(const std::string& name);
// The registered bundle, or a shared bundle whose members are all empty.
TQSTREAM_API const CGraphNodeInvoker::Invoker& InvokerFor(const std::string& name);
// Appends the registered names in ascending order.
TQSTREAM_API void EnumerateInvokers(std::vector<std::string>& names);
TQSTREAM_API tqcore::CExpected<uint64_t> RunInvoker(const std::string& name, CGraphContext& ctx);

}  // namespace tqstream
