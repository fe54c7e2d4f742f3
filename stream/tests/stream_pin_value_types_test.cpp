#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_buffer_any.h"
#include "core_buffer_reader.h"
#include "core_property_io.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"

using tqstreamtest::Probe;
using Vec3 = tqmath::Vec<float, 3>;
using Outline = tqacc::CShape::GeometryImage2D;

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

tqacc::CShape MakeShape(const Outline& outline) {
  tqacc::CShape shape;
  shape.setGeometryImage2D(outline, 129);
  return shape;
}

// A shape's outline as (x, y) pairs.
std::vector<std::pair<uint64_t, uint64_t>> Pairs(const Outline& outline) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const auto& point : outline) out.emplace_back(point.x(), point.y());
  return out;
}

std::vector<std::pair<uint64_t, uint64_t>> OutlineOf(const tqacc::CShape& shape) {
  Outline out;
  shape.geometryImage2D(out);
  return Pairs(out);
}

// The binary form of a property set, as a pin block.
std::string SetBytes(const tqcore::CProperties& set) {
  const tqcore::CHeapBuffer buf = tqcore::CAny2BufferHelper<tqcore::CProperties>::to(set);
  const tqcore::CUnsafeBufferReader reader(buf);
  return Bytes(reader.unsafeBytePtrAt(0), buf.countInBytes());
}

// A producer with a colour and a shape output feeding a consumer's matching inputs; "raw" pins of
// both types take hand-made blocks, "loose" inputs are fed by nothing.
class StreamPinValueTypes : public tqstreamtest::CProducerConsumer {
 protected:
  StreamPinValueTypes() : CProducerConsumer("Test::Val") {}
  void SetUp() override {
    ASSERT_EQ("shape", m_shape);
    ASSERT_NE(std::string(tqcore::CTypes::kUNDEFINED), m_vec);
    const std::vector<std::string> outputs{"c:" + m_vec, "cr:" + m_vec, "s:" + m_shape, "sr:" + m_shape};
    std::vector<std::string> inputs = outputs;
    inputs.push_back("cl:" + m_vec);
    inputs.push_back("sl:" + m_shape);
    ASSERT_NO_FATAL_FAILURE(join(outputs, inputs, {"c", "cr", "s", "sr"}));
  }
  const std::string m_vec = tqcore::GetPublicTypeName<Vec3>();
  const std::string m_shape = tqcore::GetPublicTypeName<tqacc::CShape>();
};

}  // namespace

TEST_F(StreamPinValueTypes, ColoursTravelAsTheirComponents) {
  const Vec3 cases[] = {{0.0f, 0.0f, 0.0f}, {1.5f, -2.25f, 3.0e10f}, {-0.0f, 1e-40f, 255.0f}};
  for (const Vec3& colour : cases) {
    SCOPED_TRACE(colour.x());
    Probe::reset(ctx());
    Probe::bind(ctx(), &m_g);
    producer();
    ASSERT_FALSE(tqstream::OPinDataHelper<Vec3>::Put("c", ctx(), colour).isError());
    consumer();
    auto raw = Probe::get(ctx(), *m_c, "c");
    ASSERT_FALSE(raw.isError());
    EXPECT_EQ(Bytes(&colour, sizeof(colour)), raw.get());
    const Vec3 got = tqstream::IPinDataHelper<Vec3>::Get("c", ctx(), Vec3{9.0f, 9.0f, 9.0f}, nullptr);
    EXPECT_EQ(0, std::memcmp(&colour, &got, sizeof(got)));
  }
}

TEST_F(StreamPinValueTypes, ColourBlocksThatAreNotOneVector) {
  struct Case {
    const char* what;
    std::string block;  // written to "cr" (empty: nothing written)
    const char* pin;
    const char* message;
  };
  const Case cases[] = {
      {"five bytes", "abcde", "cr", "Data size mismatch"},
      {"thirteen bytes", std::string(13, 'x'), "cr", "Data size mismatch"},
      {"a double 3-vector", std::string(24, '\0'), "cr", "Data size mismatch"},
      {"nothing connected", "", "cl", "No source pin found for target pin (%u) %s.%s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe::reset(ctx());
    Probe::bind(ctx(), &m_g);
    producer();
    if (!c.block.empty()) ASSERT_FALSE(Probe::set(ctx(), *m_p, "cr", c.block, m_vec).isError());
    consumer();
    auto r = tqstream::GetDataToNodeHelper<Vec3>::Get(ctx(), *m_c, m_c->pinGet(c.pin, 'I'));
    ASSERT_TRUE(r.isError());
    const bool passed = c.block.empty();
    EXPECT_EQ(passed ? tqcore::StringFormat(c.message, m_c->id(), m_c->name().c_str(), c.pin) : std::string(c.message),
              r.error().messageOnly());
    EXPECT_STREQ(passed ? "stream_graph_context" : "stream_graph_context_s_inlines", r.error().module());
    std::string seen;
    const Vec3 got = tqstream::IPinDataHelper<Vec3>::Get(
        c.pin, ctx(), Vec3{7.0f, 8.0f, 9.0f}, [&](const std::string& pin, const tqcore::CError& e) { seen = pin; });
    EXPECT_EQ(c.pin, seen);
    EXPECT_EQ(8.0f, got.y());
  }
}

TEST_F(StreamPinValueTypes, ShapesRoundTripTheirOutline) {
  const Outline cases[] = {
      {},
      {{3, 4}},
      {{0, 0}, {10, 0}, {10, 5}, {0, 5}},
      {{UINT64_MAX, 1}, {2, UINT64_MAX - 1}, {7, 7}},
  };
  for (const Outline& outline : cases) {
    SCOPED_TRACE(outline.size());
    Probe::reset(ctx());
    Probe::bind(ctx(), &m_g);
    producer();
    testing::internal::CaptureStderr();
    const tqacc::CShape shape = MakeShape(outline);
    const auto written = OutlineOf(shape);
    EXPECT_EQ(outline.empty(), written.empty());
    ASSERT_FALSE(tqstream::OPinDataHelper<tqacc::CShape>::Put("s", ctx(), shape).isError());
    consumer();
    const tqacc::CShape got =
        tqstream::IPinDataHelper<tqacc::CShape>::Get("s", ctx(), MakeShape({{1, 1}, {2, 2}}), nullptr);
    // The empty shape is written and read like any other, without a word on the console.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(written, OutlineOf(got));
  }
}

TEST_F(StreamPinValueTypes, ShapeBlocksFromOtherWriters) {
  tqcore::CProperties wrongType;
  ASSERT_FALSE(tqcore::PSet<int32_t>(wrongType, "shape", 5).isError());
  ASSERT_FALSE(tqcore::PSet<uint64_t>(wrongType, "points", 1).isError());
  tqcore::CProperties otherKey;
  ASSERT_FALSE(tqcore::PSet<int32_t>(otherKey, "outline", 5).isError());
  struct Case {
    const char* what;
    std::string block;
    bool error;           // an error comes back, else the empty shape
    const char* console;  // start of what the conversion writes to the console
  };
  const Case cases[] = {
      {"not a property set", "junk bytes", false, "E="},
      {"a set without the entry", SetBytes(otherKey), false, ""},
      {"an entry of another type", SetBytes(wrongType), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Probe::reset(ctx());
    Probe::bind(ctx(), &m_g);
    producer();
    ASSERT_FALSE(Probe::set(ctx(), *m_p, "sr", c.block, m_shape).isError());
    consumer();
    testing::internal::CaptureStderr();
    auto r = tqstream::GetDataToNodeHelper<tqacc::CShape>::Get(ctx(), *m_c, m_c->pinGet("sr", 'I'));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, err.rfind(c.console, 0)) << err;
    ASSERT_EQ(c.error, r.isError());
    if (c.error) {
      EXPECT_NE(std::string::npos, std::string(r.error().messageOnly()).find("shape")) << r.error().messageOnly();
    } else {
      EXPECT_TRUE(OutlineOf(r.get()).empty());
    }
  }
}

TEST_F(StreamPinValueTypes, MissingPinsNameTheValueType) {
  consumer();
  struct Case {
    const char* type;
    std::function<void()> read;
  };
  const Case cases[] = {
      {"shape", [&] { tqstream::IPinDataHelper<tqacc::CShape>::Get("nope", ctx(), tqacc::CShape(), nullptr); }},
      {m_vec.c_str(), [&] { tqstream::IPinDataHelper<Vec3>::Get("nope", ctx(), Vec3{}, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    testing::internal::CaptureStderr();
    c.read();
    EXPECT_EQ(tqcore::StringFormat("[WARNING]: No pin named \"nope\" (type=%s)\n", c.type),
              testing::internal::GetCapturedStderr());
  }
  auto shape = tqstream::OPinDataHelper<tqacc::CShape>::Put("nope", ctx(), tqacc::CShape());
  ASSERT_TRUE(shape.isError());
  EXPECT_STREQ("Pin not found", shape.error().messageOnly());
  auto colour = tqstream::OPinDataHelper<Vec3>::Put("nope", ctx(), Vec3{1.0f, 2.0f, 3.0f});
  ASSERT_TRUE(colour.isError());
  EXPECT_STREQ("Pin not found", colour.error().messageOnly());
}
