#include <string>

#include "acc_hd_loader_ref.h"
#include "acc_image2d.h"
#include "acc_image3d.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_registry_image3d.h"
#include "core_service_manager.h"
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

tqacc::CImage2D::Info SmallInfo() {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = 2;
  info.szHeightInPixel = 2;
  info.type = tqacc::GRAY8;
  return info;
}

// Both image registries as registered services, each holding one item.
class StreamContextImageTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(manager.registerService(m_images).isError());
    ASSERT_FALSE(manager.registerService(m_stacks).isError());
    auto image = tqacc::CImage2D::Create(SmallInfo(), tqacc::CImage2DOptions());
    ASSERT_FALSE(image.isError());
    tqacc::CImage2D i = image.get();
    auto stack = tqacc::CImage3D::Create(SmallInfo(), 2, tqacc::CImage3D::kCREATE_IN_RAM, tqacc::CImage2DOptions());
    ASSERT_FALSE(stack.isError());
    tqacc::CImage3D s = stack.get();
    auto id2 = m_images.itemAdd(i);
    auto id3 = m_stacks.itemAdd(s);
    ASSERT_FALSE(id2.isError());
    ASSERT_FALSE(id3.isError());
    // Both registries count alike: the one id names an item in each.
    m_id = id2.get();
    ASSERT_EQ(m_id, id3.get());
  }
  void TearDown() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    for (const char* type : {m_images.type(), m_stacks.type()}) {
      if (manager.exists(type)) manager.unregisterService(type);
    }
  }
  // Writes the id with the given type on a pin that has a consumer, resets, and lets the graph die.
  void writeAndDrop(const std::string& type, bool reset) {
    CTypeScope scope("Test::ImageTypes");
    TGraph g;
    CTestNode& p = tqstreamtest::Create("Test::ImageTypes", Pins({}, {"out:" + type}));
    CTestNode& c = tqstreamtest::Create("Test::ImageTypes", Pins({"in:" + type}, {}));
    ASSERT_FALSE(g.nodeAdd(p, CGraph::kRUN).isError());
    ASSERT_FALSE(g.nodeAdd(c, CGraph::kRUN).isError());
    std::string key;
    ASSERT_FALSE(g.connect(p.id(), "out", c.id(), "in", key).isError());
    CGraphContext& ctx = g.context();
    Probe::bind(ctx, &g);
    Probe::current(ctx, p);
    ASSERT_FALSE(Probe::set(ctx, p, "out", std::string(reinterpret_cast<const char*>(&m_id), 4), type).isError());
    if (reset) Probe::reset(ctx);
  }
  tqacc::CCSImage2DRegistry m_images;
  tqacc::CCSImage3DRegistry m_stacks;
  uint32_t m_id = 0;
};

}  // namespace

TEST(StreamContextImageNames, LibraryTypesCarryTheirPublicNames) {
  EXPECT_STREQ("image", tqcore::GetPublicTypeName<tqacc::CImage2D>());
  EXPECT_STREQ("image3d", tqcore::GetPublicTypeName<tqacc::CImage3D>());
  EXPECT_STREQ("hdloader", tqcore::GetPublicTypeName<tqacc::CHDLoaderRef>());
}

// Images go back to the 2-D registry, band stacks to the 3-D one, loaders are kept only: each
// leftover identifier is released by its own type's owner and no other.
TEST_F(StreamContextImageTypes, LeftoverIdentifiersReturnToTheirOwnRegistry) {
  struct Case {
    const char* type;
    bool reset;
    bool imageLeft;
    bool stackLeft;
  };
  const Case cases[] = {
      {"image", false, false, true},   {"image", true, false, true},  {"image3d", false, true, false},
      {"image3d", true, true, false},  {"hdloader", true, true, true}, {"hdloader", false, true, true},
      {"v<s>", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.reset ? " after a reset" : ""));
    TearDown();
    m_images.clear();
    m_stacks.clear();
    SetUp();
    EXPECT_NO_REPORT(writeAndDrop(c.type, c.reset));
    EXPECT_EQ(c.imageLeft, m_images.contains(m_id));
    EXPECT_EQ(c.stackLeft, m_stacks.contains(m_id));
  }
}

TEST_F(StreamContextImageTypes, StackReleasedWithoutItsRegistryIsSkipped) {
  TearDown();
  EXPECT_NO_REPORT(writeAndDrop("image3d", true));
  EXPECT_TRUE(m_stacks.contains(m_id));
}
