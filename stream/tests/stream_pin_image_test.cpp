#include <string>

#include "acc_image2d.h"
#include "acc_service_registry_image2d.h"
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
using ImageGet = tqstream::GetDataToNodeHelper<tqacc::CImage2D>;

namespace {

tqacc::CImage2D MakeImage(uint64_t width) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = width;
  info.szHeightInPixel = 2;
  info.type = tqacc::GRAY8;
  auto made = tqacc::CImage2D::Create(info, tqacc::CImage2DOptions());
  EXPECT_FALSE(made.isError());
  return made.get();
}

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// A producer whose "out" feeds the two consumers' "in"; "lone" and "raw" of the producer feed
// "loose" and "raw" of the first consumer. The 2-D image registry is a registered service.
class StreamPinImage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = tqcore::GetPublicTypeName<tqacc::CImage2D>();
    ASSERT_EQ("image", image);
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_registry).isError());
    m_p = &tqstreamtest::Create("Test::Img", Pins({}, {"out:" + image, "raw:" + image}));
    m_c1 = &tqstreamtest::Create("Test::Img", Pins({"in:" + image, "raw:" + image, "loose:" + image}, {}));
    m_c2 = &tqstreamtest::Create("Test::Img", Pins({"in:" + image}, {}));
    for (CTestNode* n : {m_p, m_c1, m_c2}) ASSERT_FALSE(m_g.nodeAdd(*n, CGraph::kRUN).isError());
    std::string key;
    ASSERT_FALSE(m_g.connect(m_p->id(), "out", m_c1->id(), "in", key).isError());
    ASSERT_FALSE(m_g.connect(m_p->id(), "out", m_c2->id(), "in", key).isError());
    ASSERT_FALSE(m_g.connect(m_p->id(), "raw", m_c1->id(), "raw", key).isError());
    Probe::bind(ctx(), &m_g);
  }
  void TearDown() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    if (manager.exists(m_registry.type())) manager.unregisterService(m_registry.type());
  }
  CGraphContext& ctx() { return m_g.context(); }
  void at(CTestNode* n) { Probe::current(ctx(), *n); }
  tqcore::CExpected<tqacc::CImage2D> read(CTestNode* n, const char* pin) {
    at(n);
    return ImageGet::Get(ctx(), *n, n->pinGet(pin, 0));
  }
  CTypeScope m_type{"Test::Img"};
  tqacc::CCSImage2DRegistry m_registry;
  TGraph m_g;
  CTestNode* m_p = nullptr;
  CTestNode* m_c1 = nullptr;
  CTestNode* m_c2 = nullptr;
};

}  // namespace

TEST_F(StreamPinImage, ImageLeavesTheRegistryWithItsLastConsumer) {
  const tqacc::CImage2D image = MakeImage(3);
  at(m_p);
  ASSERT_FALSE(tqstream::OPinDataHelper<tqacc::CImage2D>::Put("out", ctx(), image).isError());
  ASSERT_EQ(1u, m_registry.count());
  uint32_t id = 0;
  m_registry.enumerate([&](const uint32_t& key) {
    id = key;
    return true;
  });
  // The pin carries the id as its 4 bytes.
  at(m_c1);
  auto raw = Probe::get(ctx(), *m_c1, "in");
  ASSERT_FALSE(raw.isError());
  EXPECT_EQ(Bytes(&id, 4), raw.get());

  const tqacc::CImage2D none;
  const tqacc::CImage2D first = tqstream::IPinDataHelper<tqacc::CImage2D>::Get("in", ctx(), none, nullptr);
  EXPECT_EQ(3u, first.info().szWidthInPixel);
  EXPECT_TRUE(m_registry.contains(id));
  at(m_c2);
  const tqacc::CImage2D second = tqstream::IPinDataHelper<tqacc::CImage2D>::Get("in", ctx(), none, nullptr);
  EXPECT_EQ(3u, second.info().szWidthInPixel);
  EXPECT_FALSE(m_registry.contains(id));
  // The readers' copies keep the pixels after the removal.
  EXPECT_EQ(first.info().szHeightInPixel, 2u);
}

TEST_F(StreamPinImage, ReadErrors) {
  at(m_p);
  const uint32_t missing = 77;
  struct Case {
    const char* what;
    std::string block;  // written to "raw" (empty: nothing written)
    const char* pin;
    const char* message;
    uint64_t code;  // 0: not checked
  };
  const Case cases[] = {
      {"three bytes", "abc", "raw", "Size mismatch", 0},
      {"eight bytes", "abcdefgh", "raw", "Size mismatch", 0},
      {"unknown id", Bytes(&missing, 4), "raw", "Image ID 77 not found in (2D) registry", 0},
      {"nothing connected", "", "loose", "No source pin found for target pin (%u) %s.%s", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe::reset(ctx());
    Probe::bind(ctx(), &m_g);
    at(m_p);
    if (!c.block.empty()) {
      ASSERT_FALSE(Probe::set(ctx(), *m_p, "raw", c.block, "image").isError());
    }
    auto r = read(m_c1, c.pin);
    ASSERT_TRUE(r.isError());
    std::string expected = c.message;
    if (c.code == 1) {
      expected = tqcore::StringFormat(c.message, m_c1->id(), m_c1->name().c_str(), c.pin);
      EXPECT_EQ(1u, r.error().code());
    }
    EXPECT_EQ(expected, r.error().messageOnly());
    // The converter's own errors name its module; the context's pass through unchanged.
    EXPECT_STREQ(c.code == 1 ? "stream_graph_context" : "stream_graph_context_s_inlines", r.error().module());
  }
  EXPECT_EQ(0u, m_registry.count());
}

TEST_F(StreamPinImage, WithoutRegistryWritesAndReadsFail) {
  tqcore::CCoreServiceManager::GetInstance().unregisterService(m_registry.type());
  at(m_p);
  auto put = tqstream::OPinDataHelper<tqacc::CImage2D>::Put("out", ctx(), MakeImage(2));
  ASSERT_TRUE(put.isError());
  EXPECT_STREQ("No such service: tqacc::CCSImage2DRegistry", put.error().messageOnly());
  const uint32_t id = 1;
  ASSERT_FALSE(Probe::set(ctx(), *m_p, "raw", Bytes(&id, 4), "image").isError());
  auto r = read(m_c1, "raw");
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("No such service: tqacc::CCSImage2DRegistry", r.error().messageOnly());
}

TEST_F(StreamPinImage, MissingPinAndReadErrorGiveTheDefault) {
  at(m_c2);
  const tqacc::CImage2D fallback = MakeImage(5);
  testing::internal::CaptureStderr();
  std::string seen;
  const tqacc::CImage2D got = tqstream::IPinDataHelper<tqacc::CImage2D>::Get(
      "nope", ctx(), fallback, [&](const std::string& pin, const tqcore::CError& e) { seen = pin + ":" + e.messageOnly(); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(5u, got.info().szWidthInPixel);
  EXPECT_EQ("nope:Pin not found", seen);
  EXPECT_NE(std::string::npos, err.find("[WARNING]: No pin named \"nope\" (type=image)\n"));
  auto put = tqstream::OPinDataHelper<tqacc::CImage2D>::Put("nope", ctx(), fallback);
  ASSERT_TRUE(put.isError());
  EXPECT_STREQ("Pin not found", put.error().messageOnly());
  EXPECT_EQ(0u, m_registry.count());
}
