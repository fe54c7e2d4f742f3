#pragma once
// The graph service: fills the process-wide node-type registry with every node kind a graph may
// use (built-in kinds, invokers, language executives, deployed sub-graph files), tells named
// callbacks that the kinds may have changed, and deploys graphs as sub-graph files. The first
// user that finds no such service registers one.
#include <cstdint>
#include <functional>
#include <string>

#include "core_expected.h"
#include "core_service.h"
#include "stream_gn_abstract.h"

namespace tqstream {

class CGraph;

class TQSTREAM_API CCSGraphSubSystem : public tqcore::CCoreService {
 public:
  CCSGraphSubSystem();
  ~CCSGraphSubSystem() override;
  CCSGraphSubSystem(const CCSGraphSubSystem&) = delete;
  CCSGraphSubSystem& operator=(const CCSGraphSubSystem&) = delete;

  static const char* Type() { return "tqstream::CCSGraphSubSystem"; }
  const char* type() const override { return Type(); }

  // Main thread only: removes every node kind, then runs the callbacks.
  virtual void clear();
  virtual tqcore::CExpected<uint64_t> bindToInvokers();
  virtual tqcore::CExpected<uint64_t> bindToLanguageInterop();
  virtual tqcore::CExpected<uint64_t> bindToSubGraphs();
  // Main thread only: adds the built-in kinds and binds the other origins, then runs the
  // callbacks. Kinds already registered stay as they are.
  virtual void update();
  // Writes the graph as a sub-graph file into the common sub-graph folder.
  virtual tqcore::CExpected<bool> deploy(const CGraph& graph);

  tqcore::CExpected<bool> registerOnUpdate(const std::string& name, const std::function<void()>& fn);
  tqcore::CExpected<bool> unregisterOnUpdate(const std::string& name);
  bool isOnUpdateRegistered(const std::string& name) const;

 private:
  void runCallbacks();
  struct Impl;
  Impl* m_pImpl;
};

// The node kind of a deployed sub-graph file: its control carries the file's description.
class TQSTREAM_API CGraphNodeSubStub : public CGraphNodeAbstract {
 public:
  CGraphNodeSubStub();
  ~CGraphNodeSubStub() override;

  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& control) const override;

  using CGraphNodeAbstract::setNIL;

 protected:
  void updateNode() override;
  void resetNode() override;
};

// Whether the node stands for a sub-graph (its control says "IsSubGraph").
TQSTREAM_API bool IsNodeSubGraph(const CGraphNodeAbstract& node);

}  // namespace tqstream
