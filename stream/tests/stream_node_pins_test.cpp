#include <string>
#include <vector>

#include "core_console.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraphNodeAbstract;
using tqstreamtest::CTestNode;
using Pin = CGraphNodeAbstract::Pin;

namespace {

Pin MakePin(uint8_t dir, const std::string& name, const std::string& type = "int32") {
  Pin p;
  p.btDir = dir;
  p.strName = name;
  p.strType = type;
  return p;
}

std::vector<std::string> Names(const std::vector<Pin>& pins) {
  std::vector<std::string> out;
  for (const auto& p : pins) out.push_back(p.strName);
  return out;
}

}  // namespace

TEST(StreamNodePins, NewNodeHasOnlyTriggerPins) {
  CTestNode node("Test::Plain", "", tqcore::CProperties());
  EXPECT_TRUE(node.isNIL());
  EXPECT_EQ(CGraphNodeAbstract::UNDEFINED, node.status());
  EXPECT_EQ(CGraphNodeAbstract::kINVALID_ID, node.id());
  ASSERT_EQ(1u, node.iPins().size());
  ASSERT_EQ(1u, node.oPins().size());
  for (const Pin* p : {&node.iPins()[0], &node.oPins()[0]}) {
    EXPECT_TRUE(p->bTrigger);
    EXPECT_EQ(std::string(tqcore::GetPublicTypeName<bool>()), p->strType);
    EXPECT_FALSE(p->bConnected);
  }
  EXPECT_EQ("_trigger_i", node.iPins()[0].strName);
  EXPECT_EQ("_trigger_o", node.oPins()[0].strName);
}

TEST(StreamNodePins, ListsPutTriggersFirstThenBytewiseNames) {
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  auto r = node.pinAdd({MakePin('I', "a"), MakePin('I', "B"), MakePin('I', "_x"), MakePin('O', "z"), MakePin('O', "Y")});
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(7u, r.get());
  EXPECT_EQ((std::vector<std::string>{"_trigger_i", "B", "_x", "a"}), Names(node.iPins()));
  EXPECT_EQ((std::vector<std::string>{"_trigger_o", "Y", "z"}), Names(node.oPins()));
}

TEST(StreamNodePins, LookupByDirection) {
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  ASSERT_FALSE(node.pinAdd({MakePin('O', "out")}).isError());
  EXPECT_TRUE(node.pinGet("out", 'I').isNIL());
  EXPECT_TRUE(node.pinGet("out", 0).isOutput());
  EXPECT_TRUE(node.pinGet("out", 'O').isOutput());
  EXPECT_REPORT_COND(node.pinGet("out", 'X'), "Invalid pin-direction identifier",
                     "('I' != btDir) && ('O' != btDir) && (0 != btDir)");
}

TEST(StreamNodePins, AddStopsAtDuplicateKeepsEarlierAndRebuildsLists) {
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  ASSERT_FALSE(node.pinAdd({MakePin('I', "a")}).isError());
  auto r = node.pinAdd({MakePin('I', "b"), MakePin('I', "c"), MakePin('I', "a"), MakePin('I', "d")});
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Input pin a (int32) already present", r.error().messageOnly());
  // The sorted lists follow the tables also after the error.
  EXPECT_EQ((std::vector<std::string>{"_trigger_i", "a", "b", "c"}), Names(node.iPins()));
  auto o = node.pinAdd({MakePin('O', "_trigger_o", "bool")});
  ASSERT_TRUE(o.isError());
  EXPECT_STREQ("Output pin _trigger_o (bool) already present", o.error().messageOnly());
  // Pins without a direction are skipped.
  auto s = node.pinAdd({MakePin(0, "none")});
  ASSERT_FALSE(s.isError());
  EXPECT_EQ(5u, s.get());
}

TEST(StreamNodePins, RemoveKeepsTriggerPinsWithTheirState) {
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  ASSERT_FALSE(node.pinAdd({MakePin('I', "a"), MakePin('O', "b")}).isError());
  node.pinSetConnected("_trigger_i", 'I', true);
  auto r = node.pinRemove({"_trigger_i"}, 'I');
  ASSERT_FALSE(r.isError());
  EXPECT_TRUE(node.pinGet("_trigger_i", 'I').bConnected);
  node.pinRemoveAll(0);
  EXPECT_EQ(1u, node.iPins().size());
  EXPECT_EQ(1u, node.oPins().size());
  EXPECT_TRUE(node.iPins()[0].bConnected);
  auto missing = node.pinRemove({"nope"}, 0);
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Pin nope not found in inputs and outputs", missing.error().messageOnly());
  EXPECT_REPORT_COND(node.pinRemoveAll('Q'), "Invalid direction for pin", "true");
  EXPECT_REPORT_COND(node.pinSetConnected("nope", 'I', true), "Impossible branch", "true");
}

TEST(StreamNodePins, ConnectionCountsDecideConnected) {
  struct SCase {
    std::vector<bool> steps;
    int32_t count;
    bool connected;
  };
  // Connected follows the count: two connections with one removed stay connected.
  const SCase cases[] = {
      {{true}, 1, true},
      {{true, true, false}, 1, true},
      {{true, true, false, false}, 0, false},
      {{true, false, false}, -1, false},
  };
  for (const SCase& c : cases) {
    CTestNode node("Test::Plain", "n", tqcore::CProperties());
    ASSERT_FALSE(node.pinAdd({MakePin('O', "out")}).isError());
    for (bool b : c.steps) node.pinSetConnected("out", 'O', b);
    const Pin& p = node.pinGet("out", 'O');
    EXPECT_EQ(c.count, p.iConnections);
    EXPECT_EQ(c.connected, p.bConnected);
    EXPECT_EQ(c.connected, node.isAnyPinConnected());
  }
}

TEST(StreamNodePins, StatusTexts) {
  using S = CGraphNodeAbstract::Status;
  EXPECT_STREQ("UNDEFINED", CGraphNodeAbstract::StatusToString(S(0)));
  EXPECT_STREQ("READY", CGraphNodeAbstract::StatusToString(S(1)));
  EXPECT_STREQ("RUNNING", CGraphNodeAbstract::StatusToString(S(2)));
  EXPECT_STREQ("UNDEFINED", CGraphNodeAbstract::StatusToString(S(3)));
  EXPECT_STREQ("UNDEFINED", CGraphNodeAbstract::StatusToString(S(254)));
  EXPECT_STREQ("ERROR", CGraphNodeAbstract::StatusToString(S(255)));
}

TEST(StreamNodePins, NameFallbackIsStored) {
  CTestNode node("Test::Plain", "", tqcore::CProperties());  // never named
  EXPECT_FALSE(node.control().contains("NodeName"));
  EXPECT_EQ("NN 4294967295", node.name());
  EXPECT_EQ("NN 4294967295", tqcore::PGet<std::string>(node.control(), "NodeName", ""));
}

TEST(StreamNodePins, VisibilityDefaultsAndUnknownPins) {
  CTestNode node("Test::Plain", "n", tqstreamtest::Pins({"a:int32"}, {}));
  EXPECT_TRUE(node.isIPinVisible("a"));
  EXPECT_TRUE(node.isIPinVisible("_trigger_i"));
  EXPECT_FALSE(node.isIPinVisible("zz"));
  tqcore::CProperties vis = tqcore::PGet<tqcore::CProperties>(node.control(), "InputPinsVisibility", {});
  EXPECT_EQ(2u, tqcore::PGet<uint64_t>(vis, "PinCount", 0));
  ASSERT_FALSE(tqcore::PSet<bool>(vis, "a", false).isError());
  ASSERT_FALSE(tqcore::PSet<tqcore::CProperties>(node.control(), "InputPinsVisibility", vis).isError());
  EXPECT_FALSE(node.isIPinVisible("a"));
}

TEST(StreamNodePins, ChangeConsumersAreToldOncePerChange) {
  struct SConsumer : CGraphNodeAbstract::ChangeConsumer {
    int calls = 0;
    void onChange(const std::string& what) override {
      EXPECT_EQ("ALL", what);
      ++calls;
    }
  } consumer;
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  node.changed(consumer);
  node.changed(consumer);
  EXPECT_EQ(1, consumer.calls);
  node.update();
  node.changed(consumer);
  EXPECT_EQ(2, consumer.calls);
  node.reset();
  node.changed(consumer);
  EXPECT_EQ(3, consumer.calls);
  CTestNode nil("Test::Plain", "", tqcore::CProperties());
  nil.changed(consumer);
  EXPECT_EQ(3, consumer.calls);
}

TEST(StreamNodePins, MovedFromNodeReports) {
  CTestNode node("Test::Plain", "n", tqcore::CProperties());
  CTestNode other(std::move(node));
  EXPECT_EQ("n", other.name());
  EXPECT_REPORT_COND(node.id(), "Pointer to implementation is NULL", "nullptr == m_pImpl");
}
