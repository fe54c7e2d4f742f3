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

#include "acc_image2d.h"
#include "acc_service_registry_image2d.h"
#include "core_service_manager.h"

namespace {

uint32_t AddImage(tqacc::CCSImage2DRegistry& registry) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = 2;
  info.szHeightInPixel = 2;
  info.type = tqacc::GRAY8;
  auto made = tqacc::CImage2D::Create(info, tqacc::CImage2DOptions());
  EXPECT_FALSE(made.isError());
  tqacc::CImage2D image = made.get();
  auto id = registry.itemAdd(image);
  EXPECT_FALSE(id.isError());
  return id.get();
}

// The context's writes of one identifier on a pin with a consumer, in a graph that then dies.
void WriteAndDrop(uint32_t id) {
  CTypeScope type("Test::Images");
  TGraph g;
  CTestNode& p = tqstreamtest::Create("Test::Images", Pins({}, {"out:test-image2d"}));
  CTestNode& c = tqstreamtest::Create("Test::Images", Pins({"in:test-image2d"}, {}));
  ASSERT_FALSE(g.nodeAdd(p, CGraph::kRUN).isError());
  ASSERT_FALSE(g.nodeAdd(c, CGraph::kRUN).isError());
  std::string key;
  ASSERT_FALSE(g.connect(p.id(), "out", c.id(), "in", key).isError());
  CGraphContext& ctx = g.context();
  Probe::bind(ctx, &g);
  Probe::current(ctx, p);
  const std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
  ASSERT_FALSE(Probe::set(ctx, p, "out", bytes, "test-image2d").isError());
}

}  // namespace

TEST(StreamContextImages, UnreleasedImageLeavesTheRegistryWhenTheContextDies) {
  tqstream::RegisterRetainedType("test-image2d", tqstream::ReleaseImage2DIdentifier);
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  {
    tqacc::CCSImage2DRegistry registry;
    ASSERT_FALSE(manager.registerService(registry).isError());
    const uint32_t id = AddImage(registry);
    WriteAndDrop(id);
    EXPECT_FALSE(registry.contains(id));
    ASSERT_FALSE(manager.unregisterService(registry.type()).isError());
  }
  // Once the registry is gone a dying context skips the release.
  EXPECT_NO_REPORT(WriteAndDrop(12345));
  tqstream::UnregisterRetainedType("test-image2d");
}
