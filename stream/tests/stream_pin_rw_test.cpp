#include <string>
#include <vector>

#include "stream_graph_pin_rw.h"
#include "stream_test_nodes.h"
#include "tq_test.h"


namespace {

// A producer with one output of each kind feeding a consumer with the matching inputs.
class StreamPinRW : public tqstreamtest::CProducerConsumer {
 protected:
  StreamPinRW() : CProducerConsumer("Test::RW") {}
  void SetUp() override {
    const std::string i32 = tqcore::GetPublicTypeName<int32_t>();
    const std::string i64 = tqcore::GetPublicTypeName<int64_t>();
    const std::string vi32 = tqcore::GetPublicTypeName<std::vector<int32_t>>();
    const std::string vs = tqcore::GetPublicTypeName<std::vector<std::string>>();
    const std::string s = tqcore::GetPublicTypeName<std::string>();
    const std::string d = tqcore::GetPublicTypeName<double>();
    const std::vector<std::string> pins{"i:" + i32, "l:" + i64, "v:" + vi32, "vs:" + vs, "s:" + s, "d:" + d};
    ASSERT_NO_FATAL_FAILURE(join(pins, pins, {"i", "l", "v", "vs", "s", "d"}));
  }
};

}  // namespace

TEST_F(StreamPinRW, ScalarsAndStringsRoundTrip) {
  producer();
  ASSERT_FALSE(tqstream::OPinDataHelper<int32_t>::Put("i", ctx(), -42).isError());
  ASSERT_FALSE(tqstream::OPinDataHelper<double>::Put("d", ctx(), 2.5).isError());
  ASSERT_FALSE(tqstream::OPinDataHelper<std::string>::Put("s", ctx(), "text").isError());
  consumer();
  EXPECT_EQ(-42, tqstream::IPinDataHelper<int32_t>::Get("i", ctx(), 0, nullptr));
  EXPECT_EQ(2.5, tqstream::IPinDataHelper<double>::Get("d", ctx(), 0.0, nullptr));
  EXPECT_EQ("text", tqstream::IPinDataHelper<std::string>::Get("s", ctx(), "", nullptr));
}

TEST_F(StreamPinRW, SizeRulesOfTheConverters) {
  producer();
  ASSERT_FALSE(tqstream::OPinDataHelper<int32_t>::Put("l", ctx(), 7).isError());  // 4 bytes on an int64 pin
  ASSERT_FALSE(tqstream::OPinDataHelper<std::string>::Put("v", ctx(), std::string(10, 'x')).isError());
  consumer();
  auto l = tqstream::GetDataToNodeHelper<int64_t>::Get(ctx(), *m_c, m_c->pinGet("l", 'I'));
  ASSERT_TRUE(l.isError());
  EXPECT_STREQ("Data size mismatch", l.error().messageOnly());
  auto v = tqstream::GetDataToNodeHelperV<int32_t>::Get(ctx(), *m_c, m_c->pinGet("v", 'I'));
  ASSERT_TRUE(v.isError());
  EXPECT_STREQ("Size not multiple of sizeof(T)", v.error().messageOnly());
  std::string seen;
  const int64_t got = tqstream::IPinDataHelper<int64_t>::Get(
      "l", ctx(), -1, [&](const std::string& pin, const tqcore::CError& e) { seen = pin + ":" + e.messageOnly(); });
  EXPECT_EQ(-1, got);
  EXPECT_EQ("l:Data size mismatch", seen);
}

TEST_F(StreamPinRW, VectorsAndEmptyValues) {
  producer();
  auto empty = tqstream::OPinDataHelperV<int32_t>::Put("v", ctx(), {});
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Empty vector", empty.error().messageOnly());
  ASSERT_FALSE(tqstream::OPinDataHelperV<int32_t>::Put("v", ctx(), {1, -2, 3}).isError());
  const std::vector<std::string> words{"alpha", "", "gamma with spaces"};
  ASSERT_FALSE(tqstream::OPinDataHelperV<std::string>::Put("vs", ctx(), words).isError());
  ASSERT_FALSE(tqstream::OPinDataHelper<std::string>::Put("s", ctx(), "").isError());  // stores nothing
  consumer();
  EXPECT_EQ((std::vector<int32_t>{1, -2, 3}), tqstream::IPinDataHelperV<int32_t>::Get("v", ctx(), {}, nullptr));
  EXPECT_EQ(words, tqstream::IPinDataHelperV<std::string>::Get("vs", ctx(), {}, nullptr));
  testing::internal::CaptureStderr();
  EXPECT_EQ("dflt", tqstream::IPinDataHelper<std::string>::Get("s", ctx(), "dflt", nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(tqcore::StringFormat("(%s) %d.s, E=No source pin found for target pin (%u) %s.s\n", m_c->name().c_str(),
                                 int(m_c->id()), m_c->id(), m_c->name().c_str()),
            err);
}

TEST_F(StreamPinRW, MissingPins) {
  consumer();
  std::string seen;
  testing::internal::CaptureStderr();
  const int32_t v = tqstream::IPinDataHelper<int32_t>::Get(
      "nope", ctx(), 9, [&](const std::string& pin, const tqcore::CError& e) { seen = pin + ":" + e.messageOnly(); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(9, v);
  EXPECT_EQ("nope:Pin not found", seen);
  EXPECT_EQ("[WARNING]: No pin named \"nope\" (type=int32)\n", err);
  auto put = tqstream::OPinDataHelper<int32_t>::Put("nope", ctx(), 1);
  ASSERT_TRUE(put.isError());
  EXPECT_STREQ("Pin not found", put.error().messageOnly());
}
