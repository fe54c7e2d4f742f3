#pragma once
// A node kind for the tests: its pins come from its data ("In" and "Out", lists of
// "name:type"), its work from a function registered per type name.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core_property_io.h"
#include "core_type_system.h"
#include "stream_gn_abstract.h"
#include "stream_graph.h"
#include "stream_graph_context.h"
#include "tq_test.h"

namespace tqstreamtest {

using RunFn = std::function<tqcore::CExpected<uint64_t>(tqstream::CGraphNodeAbstract&, tqstream::CGraphContext&)>;

inline std::map<std::string, RunFn>& Behaviours() {
  static std::map<std::string, RunFn> behaviours;
  return behaviours;
}

class CTestNode : public tqstream::CGraphNodeAbstract {
 public:
  CTestNode(const std::string& type, const std::string& name, const tqcore::CProperties& properties) : m_type(type) {
    if (name.empty()) return;
    setName(name);
    setNIL(false);
    data() = properties;
    m_SetDefaultsForData(type);
    rebuildPins();
    m_SetDefaultsForControl(type);
    m_SetDefaultsForGlobals(type);
  }
  std::string type() const override { return m_type; }
  tqcore::CExpected<uint64_t> runNode(tqstream::CGraphContext& ctx) override {
    ++runs;
    auto it = Behaviours().find(m_type);
    if (it == Behaviours().end() || !it->second) return uint64_t(1);
    return it->second(*this, ctx);
  }
  int runs = 0;
  int updates = 0;
  int resets = 0;

  // Protected members the tests look at.
  std::string tag() const { return uniqueTag(); }
  int32_t refs() const { return refCount(); }
  void forceStatus(Status s) { setStatus(s); }
  void markChanged() { markAsChanged(); }

 protected:
  void updateNode() override {
    ++updates;
    rebuildPins();
  }
  void resetNode() override { ++resets; }
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override {
    tqcore::CProperties merged = data();
    auto u = merged.update(properties);
    if (u.isError()) (void)u.error();
    return new CTestNode(m_type, name, merged);
  }

 private:
  void rebuildPins() {
    for (const char* key : {"In", "Out"}) {
      const auto specs = tqcore::PGet<std::vector<std::string>>(data(), key, {});
      std::vector<Pin> pins;
      for (const auto& spec : specs) {
        const auto colon = spec.find(':');
        Pin p;
        p.btDir = key[0] == 'I' ? 'I' : 'O';
        p.strName = spec.substr(0, colon);
        p.strType = spec.substr(colon + 1);
        if (pinGet(p.strName, p.btDir).isNIL()) pins.push_back(p);
      }
      auto r = pinAdd(pins);
      if (r.isError()) (void)r.error();
    }
  }
  std::string m_type;
};

inline std::string Int32() { return tqcore::GetPublicTypeName<int32_t>(); }

// Data of a test node with the given pins.
inline tqcore::CProperties Pins(const std::vector<std::string>& in, const std::vector<std::string>& out) {
  tqcore::CProperties p;
  if (!in.empty()) (void)tqcore::PSet<std::vector<std::string>>(p, "In", in).isError();
  if (!out.empty()) (void)tqcore::PSet<std::vector<std::string>>(p, "Out", out).isError();
  return p;
}

// Registers a test type for the lifetime of the object.
class CTypeScope {
 public:
  explicit CTypeScope(const std::string& type, RunFn fn = nullptr) : m_type(type) {
    CTestNode prototype(type, "proto", tqcore::CProperties());
    auto r = tqstream::CGraph::RegisterNodeType(prototype);
    if (r.isError()) (void)r.error();
    Behaviours()[type] = fn;
  }
  ~CTypeScope() {
    auto r = tqstream::CGraph::UnregisterNodeType(m_type);
    if (r.isError()) (void)r.error();
    Behaviours().erase(m_type);
  }
  CTypeScope(const CTypeScope&) = delete;
  CTypeScope& operator=(const CTypeScope&) = delete;

 private:
  std::string m_type;
};

inline CTestNode& Create(const std::string& type, const tqcore::CProperties& data) {
  return static_cast<CTestNode&>(tqstream::CGraph::CreateNode(type, data));
}

}  // namespace tqstreamtest

namespace tqstreamtest {
struct SContextProbe {};
// A graph whose context the tests reach.
class TGraph : public tqstream::CGraph {
 public:
  using tqstream::CGraph::CGraph;
  tqstream::CGraphContext& context() { return gc(); }
  void forceID(uint32_t id) { setID(id); }
};
}  // namespace tqstreamtest

// The context's protected operations, for the tests (a specialisation of a befriended template).
template <>
struct tqstream::GetDataToNodeHelper<tqstreamtest::SContextProbe> {
  using Node = tqstream::CGraphNodeAbstract;
  static void bind(tqstream::CGraphContext& c, tqstream::CGraph* g) { c.setCurrentGraph(g); }
  static void current(tqstream::CGraphContext& c, Node& n) { c.setCurrentNode(n); }
  static void reset(tqstream::CGraphContext& c) { c.reset(); }
  static void setProgress(tqstream::CGraphContext& c, const tqstream::CGraphContext::ProgressFn& fn) {
    c.setProgressCallBack(fn);
  }
  static tqcore::CExpected<uint64_t> set(tqstream::CGraphContext& c, const Node& n, const std::string& pin,
                                         const std::string& bytes, const std::string& type = "string") {
    return c.setData(type, n, n.pinGet(pin, 0), bytes.data(), bytes.size());
  }
  static tqcore::CExpected<std::string> get(tqstream::CGraphContext& c, const Node& n, const std::string& pin) {
    uint64_t size = 0;
    auto r = c.getData("string", n, n.pinGet(pin, 0), &size);
    if (r.isError()) return r.error();
    return std::string(static_cast<const char*>(r.get()), size);
  }
  static void setRef(tqstream::CGraphContext& c, const tqstream::CGraph& g, const Node& n, const std::string& pin) {
    c.setRefCountFor(g, n, n.pinGet(pin, 0));
  }
  static int32_t decRef(tqstream::CGraphContext& c, const tqstream::CGraph& g, const Node& n, const std::string& pin) {
    return c.decRefCountFor(g, n, n.pinGet(pin, 0));
  }
  static tqstream::CGraphContext fresh() { return tqstream::CGraphContext(); }
};

namespace tqstreamtest {
using Probe = tqstream::GetDataToNodeHelper<SContextProbe>;
}  // namespace tqstreamtest

namespace tqstreamtest {

// A producer node feeding a consumer node of one test type, in a graph whose context is bound to
// it; producer() and consumer() make either node the context's current one.
class CProducerConsumer : public ::testing::Test {
 protected:
  explicit CProducerConsumer(const std::string& type) : m_typeName(type), m_type(type) {}
  // Creates both nodes and joins the named pins (same name on both sides).
  void join(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
            const std::vector<std::string>& joined) {
    m_p = &Create(m_typeName, Pins({}, outputs));
    m_c = &Create(m_typeName, Pins(inputs, {}));
    ASSERT_FALSE(m_g.nodeAdd(*m_p, tqstream::CGraph::kRUN).isError());
    ASSERT_FALSE(m_g.nodeAdd(*m_c, tqstream::CGraph::kRUN).isError());
    for (const std::string& pin : joined) {
      std::string key;
      ASSERT_FALSE(m_g.connect(m_p->id(), pin, m_c->id(), pin, key).isError());
    }
    Probe::bind(ctx(), &m_g);
  }
  tqstream::CGraphContext& ctx() { return m_g.context(); }
  void producer() { Probe::current(ctx(), *m_p); }
  void consumer() { Probe::current(ctx(), *m_c); }

  std::string m_typeName;
  CTypeScope m_type;
  TGraph m_g;
  CTestNode* m_p = nullptr;
  CTestNode* m_c = nullptr;
};

}  // namespace tqstreamtest
