#include <set>
#include <string>
#include <vector>

#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstream::CGraph;
using tqstream::CGraphContext;
using tqstreamtest::CTestNode;
using tqstreamtest::CTypeScope;
using tqstreamtest::Pins;
using tqstreamtest::Probe;
using tqstreamtest::TGraph;

namespace {

// A stand-in for an image registry: identifiers a retained type's pin data names.
std::set<uint32_t>& Held() {
  static std::set<uint32_t> held;
  return held;
}

class StreamContextRetained : public ::testing::Test {
 protected:
  void SetUp() override {
    Held() = {5, 6};
    tqstream::RegisterRetainedType("test-image", [](uint32_t id) -> tqcore::CExpected<bool> {
      if (Held().count(id) == 0) return false;
      if (id == 6) return tqcore::CError(1, "test", "release", "Item does not exist", tqcore::CError::kERROR, 0);
      Held().erase(id);
      return true;
    });
  }
  void TearDown() override { tqstream::UnregisterRetainedType("test-image"); }
  CTypeScope m_type{"Test::Retained"};
  CTestNode& make(CGraph& g, const std::vector<std::string>& in, const std::vector<std::string>& out) {
    CTestNode& n = tqstreamtest::Create("Test::Retained", Pins(in, out));
    EXPECT_FALSE(g.nodeAdd(n, CGraph::kRUN).isError());
    return n;
  }
  static std::string Id(uint32_t id) { return std::string(reinterpret_cast<const char*>(&id), sizeof(id)); }
};

}  // namespace

TEST_F(StreamContextRetained, UnreleasedIdentifiersGoBackWhenTheContextDies) {
  testing::internal::CaptureStderr();
  {
    TGraph g;
    CTestNode& p = make(g, {}, {"out:test-image", "bad:test-image", "lone:test-image"});
    CTestNode& c = make(g, {"in:test-image", "in2:test-image"}, {});
    std::string key;
    ASSERT_FALSE(g.connect(p.id(), "out", c.id(), "in", key).isError());
    ASSERT_FALSE(g.connect(p.id(), "bad", c.id(), "in2", key).isError());
    CGraphContext& ctx = g.context();
    Probe::bind(ctx, &g);
    Probe::current(ctx, p);
    ASSERT_FALSE(Probe::set(ctx, p, "out", Id(5), "test-image").isError());
    ASSERT_FALSE(Probe::set(ctx, p, "bad", Id(6), "test-image").isError());
    // Without consumers no type is recorded: such an identifier is not released.
    Held().insert(7);
    ASSERT_FALSE(Probe::set(ctx, p, "lone", Id(7), "test-image").isError());
    // A reset keeps retained data for the final release.
    Probe::reset(ctx);
    EXPECT_EQ(1u, Held().count(5));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, Held().count(5));
  EXPECT_EQ(1u, Held().count(7));
  EXPECT_NE(std::string::npos, err.find("[GRAPH-CONTEXT]:    Item does not exist.\n"));
}
