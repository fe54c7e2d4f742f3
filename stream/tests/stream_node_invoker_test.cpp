#include <string>
#include <vector>

#include "core_error.h"
#include "stream_gn_invoker.h"
#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstream::CGraphNodeAbstract;
using tqstream::CGraphNodeInvoker;
using Invoker = tqstream::CGraphNodeInvoker::Invoker;
using PinSpec = tqstream::CGraphNodeInvoker::PinSpec;

namespace {

// What the callbacks saw.
struct SCalls {
  int pins = 0;
  int updates = 0;
  int resets = 0;
  int destroys = 0;
};
SCalls& Calls() {
  static SCalls calls;
  return calls;
}

tqcore::CError Failure(const char* text) {
  return tqcore::CError(1, "test", "test", text, tqcore::CError::kERROR, 0);
}

Invoker MakeInvoker(bool pinsFail = false) {
  Invoker inv;
  inv.pins = [pinsFail](std::vector<PinSpec>& specs) -> tqcore::CExpected<uint64_t> {
    ++Calls().pins;
    specs.push_back({"int64", "in", 'I'});
    specs.push_back({"string", "out", 'O'});
    if (pinsFail) return Failure("pins failed");
    return uint64_t(2);
  };
  inv.help = [](std::string& text) -> tqcore::CExpected<bool> {
    text = "Adds things.";
    return true;
  };
  inv.defaults = [](const CGraphNodeInvoker::NodeProperties& np) -> tqcore::CExpected<bool> {
    (void)tqcore::PSet<std::string>(np.data, "Mode", "first").isError();
    (void)tqcore::PSet<int64_t>(np.data, "Count", 3).isError();
    return true;
  };
  inv.run = [](CGraphContext&) -> tqcore::CExpected<uint64_t> { return uint64_t(42); };
  inv.update = [](CGraphNodeAbstract&) { ++Calls().updates; };
  inv.reset = [](CGraphNodeAbstract&) { ++Calls().resets; };
  inv.destroy = [](CGraphNodeAbstract&) { ++Calls().destroys; };
  return inv;
}

std::vector<std::string> Names(const std::vector<CGraphNodeAbstract::Pin>& pins) {
  std::vector<std::string> names;
  for (const auto& p : pins) names.push_back(p.strName + ":" + p.strType);
  return names;
}

// Registers an invoker for the test's lifetime.
class CInvokerScope {
 public:
  CInvokerScope(const std::string& name, const Invoker& inv) : m_name(name) { tqstream::RegisterInvoker(name, inv); }
  ~CInvokerScope() {
    if (tqstream::InvokerExists(m_name)) tqstream::UnregisterInvoker(m_name);
  }

 private:
  std::string m_name;
};

class StreamNodeInvoker : public ::testing::Test {
 protected:
  void SetUp() override { Calls() = SCalls(); }
};

}  // namespace

TEST_F(StreamNodeInvoker, RegistryKeepsTheFirstAndListsInOrder) {
  CInvokerScope b("Test::B", MakeInvoker());
  CInvokerScope a("Test::A", MakeInvoker());
  Invoker other;
  other.run = [](CGraphContext&) -> tqcore::CExpected<uint64_t> { return uint64_t(7); };
  testing::internal::CaptureStderr();
  tqstream::RegisterInvoker("Test::A", other);
  tqstream::UnregisterInvoker("Test::Unknown");
  EXPECT_EQ("[RegisterInvoker]: Test::A ALREADY REGISTERED !\n[UnregisterInvoker]: Test::Unknown NOT FOUND !\n",
            testing::internal::GetCapturedStderr());
  EXPECT_TRUE(static_cast<bool>(tqstream::InvokerFor("Test::A").pins));  // the first bundle stays
  std::vector<std::string> names = {"zzz"};
  tqstream::EnumerateInvokers(names);
  std::vector<std::string> ours;
  for (const auto& n : names)
    if (n.rfind("Test::", 0) == 0 || n == "zzz") ours.push_back(n);
  EXPECT_EQ((std::vector<std::string>{"zzz", "Test::A", "Test::B"}), ours);
  EXPECT_TRUE(tqstream::InvokerExists("Test::B"));
  EXPECT_FALSE(tqstream::InvokerExists("Test::Unknown"));
  const Invoker& none = tqstream::InvokerFor("Test::Unknown");
  EXPECT_FALSE(none.pins || none.help || none.defaults || none.run || none.update || none.reset || none.destroy);
}

TEST_F(StreamNodeInvoker, RunInvokerErrors) {
  Invoker noRun = MakeInvoker();
  noRun.run = nullptr;
  CInvokerScope scope("Test::NoRun", noRun);
  CInvokerScope good("Test::Good", MakeInvoker());
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c : {Case{"Test::Unknown", "\"Test::Unknown\" not registered"}, Case{"Test::NoRun", "Invoker cannot be run"}}) {
    auto r = tqstream::RunInvoker(c.name, CGraph::GetGraphContextNIL());
    ASSERT_TRUE(r.isError()) << c.name;
    EXPECT_STREQ(c.error, r.error().messageOnly());
    EXPECT_STREQ("tqstream::RunInvoker", r.error().function());
  }
  auto ok = tqstream::RunInvoker("Test::Good", CGraph::GetGraphContextNIL());
  ASSERT_FALSE(ok.isError());
  EXPECT_EQ(42u, ok.get());
}

TEST_F(StreamNodeInvoker, CharacterizeBindsPinsHelpAndDefaults) {
  CGraphNodeInvoker meta;
  EXPECT_TRUE(meta.isNIL());
  EXPECT_EQ("InvokerMetaNode", meta.name());
  EXPECT_EQ("", meta.type());
  meta.characterize("Test::Unknown", tqcore::CProperties());
  EXPECT_TRUE(meta.isNIL());
  EXPECT_EQ("InvokerMetaNode", meta.name());

  CInvokerScope scope("Test::Adder", MakeInvoker(true));
  CGraphNodeInvoker n;
  tqcore::CProperties p;
  (void)tqcore::PSet<std::string>(p, "Mode", "second").isError();
  testing::internal::CaptureStderr();
  n.characterize("Test::Adder", p);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("E=pins failed\n")) << err;  // printed, pins still used
  EXPECT_FALSE(n.isNIL());
  EXPECT_EQ("Test::Adder", n.type());
  EXPECT_EQ("Test::Adder", n.name());
  EXPECT_EQ((std::vector<std::string>{"_trigger_i:bool", "in:int64"}), Names(n.iPins()));
  EXPECT_EQ((std::vector<std::string>{"_trigger_o:bool", "out:string"}), Names(n.oPins()));
  EXPECT_EQ("Adds things.", tqcore::PGet<std::string>(n.data(), "InvokerHelp", ""));
  EXPECT_EQ("Test::Adder", tqcore::PGet<std::string>(n.data(), "InvokerName", ""));
  EXPECT_EQ("second", tqcore::PGet<std::string>(n.data(), "Mode", ""));
  EXPECT_EQ(3, tqcore::PGet<int64_t>(n.data(), "Count", 0));
  int value = 0;
  n.setOpaqueUserData(&value);
  CGraphNodeInvoker copy(n);
  EXPECT_EQ(&value, copy.opaqueUserData());
  EXPECT_EQ("Test::Adder", copy.type());
}

TEST_F(StreamNodeInvoker, BadInvokersAreReports) {
  Invoker noPins = MakeInvoker();
  noPins.pins = nullptr;
  Invoker noRun = MakeInvoker();
  noRun.run = nullptr;
  CInvokerScope a("Test::NoPins", noPins);
  CInvokerScope b("Test::NoRun", noRun);
  CGraphNodeInvoker n1;
  EXPECT_REPORT_COND(n1.characterize("Test::NoPins", tqcore::CProperties()), "Bad invoker detected (pins missing)",
                     "!invoker.pins");
  CGraphNodeInvoker n2;
  EXPECT_REPORT(n2.characterize("Test::NoRun", tqcore::CProperties()), "Bad invoker detected (run missing)");
}

TEST_F(StreamNodeInvoker, ClonesCallTheInvokerAfreshAndUnregisteredKindsFail) {
  tqstream::RegisterInvoker("Test::Kind", MakeInvoker());
  {
    CGraphNodeInvoker proto;
    proto.characterize("Test::Kind", tqcore::CProperties());
    ASSERT_FALSE(CGraph::RegisterNodeType(proto).isError());
  }
  const int pinsBefore = Calls().pins;
  tqcore::CProperties p;
  (void)tqcore::PSet<int64_t>(p, "Count", 9).isError();
  CGraphNodeAbstract& n = CGraph::CreateNode("Test::Kind", p);
  ASSERT_FALSE(n.isNIL());
  EXPECT_EQ(pinsBefore + 1, Calls().pins);
  EXPECT_EQ("Test::Kind", n.type());
  EXPECT_EQ(9, tqcore::PGet<int64_t>(n.data(), "Count", 0));
  EXPECT_EQ("first", tqcore::PGet<std::string>(n.data(), "Mode", ""));
  EXPECT_FALSE(n.pinGet("in", 'I').isNIL());
  n.update();
  n.reset();
  EXPECT_EQ(1, Calls().updates);
  EXPECT_EQ(1, Calls().resets);
  auto ran = n.runNode(CGraph::GetGraphContextNIL());
  ASSERT_FALSE(ran.isError());
  EXPECT_EQ(42u, ran.get());

  tqstream::UnregisterInvoker("Test::Kind");
  auto failed = n.runNode(CGraph::GetGraphContextNIL());
  ASSERT_TRUE(failed.isError());
  EXPECT_STREQ("\"Test::Kind\" not registered", failed.error().messageOnly());
  n.update();
  const int destroys = Calls().destroys;
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
  EXPECT_FALSE(CGraph::UnregisterNodeType("Test::Kind").isError());
  EXPECT_EQ(destroys, Calls().destroys);
  EXPECT_EQ(1, Calls().updates);
}

TEST_F(StreamNodeInvoker, DestroyingABoundNodeCallsItsDestroyCallback) {
  CInvokerScope scope("Test::Destroyed", MakeInvoker());
  {
    CGraphNodeInvoker n;
    n.characterize("Test::Destroyed", tqcore::CProperties());
  }
  { CGraphNodeInvoker unbound; }
  EXPECT_EQ(1, Calls().destroys);
}
