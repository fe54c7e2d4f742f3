// Core-link packets: layout (checked by python3), framing of split and damaged streams, and
// dispatch to group and property handlers.
#include <cstring>
#include <string>
#include <vector>

#include "core_corelink.h"
#include "core_crc.h"
#include "support/core_python_crc.h"
#include "tq_test.h"

namespace {

using tqcore::CCoreLinkPacket;
using tqcore::CCoreLinkProperty;
using tqcore::CCSCoreLink;

CCoreLinkPacket Make(const char* group, const char* property, const char* type, const void* payload, uint64_t size) {
  CCoreLinkPacket packet;
  CCSCoreLink::MakePacket(packet, 0, group, property, type, payload, size);
  return packet;
}

const uint8_t* Bytes(const CCoreLinkPacket& p) { return reinterpret_cast<const uint8_t*>(&p); }

// Records what handlers saw, in order.
struct SLog {
  std::vector<std::string> calls;
  tqcore::CCoreLinkHandler handler(const std::string& tag) {
    return [this, tag](const CCoreLinkProperty&, const uint8_t* payload, uint64_t size) {
      calls.push_back(tag + ":" + std::string(reinterpret_cast<const char*>(payload), size));
    };
  }
};

// Dispatches what is framed; returns what went to standard error meanwhile.
std::string Dispatch(CCSCoreLink& link) {
  testing::internal::CaptureStderr();
  link.processPendingPackets();
  return testing::internal::GetCapturedStderr();
}

void Feed(CCSCoreLink& link, const CCoreLinkPacket& packet) { link.feed(Bytes(packet), sizeof(packet)); }

// A link with the group "grp" and its property "prop" of type "string" registered.
class CoreLinkDispatch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.registerGroup("grp", log.handler("g")));
    ASSERT_TRUE(link.registerProperty("grp", "prop", "string", log.handler("p")));
  }
  CCSCoreLink link;
  SLog log;
};

TEST(CoreLinkPacket, LayoutMatchesPythonStruct) {
  const uint32_t value = 7;
  const CCoreLinkPacket packet = Make("ui", "python_status", "uint32", &value, sizeof(value));
  const std::string path = tqtest::TempDir() + "/packet.bin";
  tqtest::WriteFile(path, std::string(reinterpret_cast<const char*>(&packet), sizeof(packet)));
  std::string script(tqtest::kPythonCrcFunction);
  script += R"(
import struct
data = open(sys.argv[1], 'rb').read()
assert len(data) == 256
m, g, p, t, seq, tm, size, payload = struct.unpack('<4sIIIIIB231s', data)
assert m == b'TQCL'
assert g == crc(b'ui', 0xdeadbeef) and p == crc(b'python_status', 0xdeadbeef) and t == crc(b'uint32', 0xdeadbeef)
assert size == 4 and payload[:4] == struct.pack('<I', 7) and payload[4:] == bytes(227)
print(seq)
)";
  const auto result = tqtest::RunProcess({"/usr/bin/python3", "-c", script, path});
  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ(std::to_string(packet.u32Sequence) + "\n", result.out);
}

TEST(CoreLinkPacket, PayloadCutAt231AndNamesHashed) {
  std::string big(300, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i);
  const CCoreLinkPacket cut = Make("g", "p", "t", big.data(), big.size());
  EXPECT_EQ(231, cut.u8Size);
  EXPECT_EQ(0, std::memcmp(cut.au1Payload, big.data(), 231));
  const CCoreLinkPacket small = Make(nullptr, "", "t", "abcde", 5);
  EXPECT_EQ(0xdeadbeefu, small.u32Group);
  EXPECT_EQ(0xdeadbeefu, small.u32Property);
  EXPECT_EQ(tqcore::CRC32OfData("t", 1, 0xdeadbeef), small.u32Type);
  for (size_t i = 30; i < 256; ++i) EXPECT_EQ(0, Bytes(small)[i]) << i;
  // One process-wide counter.
  EXPECT_EQ(cut.u32Sequence + 1, small.u32Sequence);
  CCoreLinkPacket p;
  EXPECT_REPORT(CCSCoreLink::MakePacket(p, 0, "g", "p", "t", nullptr, 4), "Source pointer shall not be NULL");
  EXPECT_REPORT(CCSCoreLink::MakePacket(p, 0, "g", "p", "t", "x", 0), "Source count shall not be 0");
}

// One packet fed in pieces is framed exactly once, whatever the cut.
TEST(CoreLinkFramer, SplitFeedsDeliverOnce) {
  const std::vector<std::vector<uint64_t>> cuts = {{100, 156}, {1, 255}, std::vector<uint64_t>(256, 1)};
  for (const auto& pieces : cuts) {
    CCSCoreLink link;
    SLog log;
    ASSERT_TRUE(link.registerProperty("grp", "prop", "string", log.handler("p")));
    const CCoreLinkPacket packet = Make("grp", "prop", "string", "hi", 2);
    uint64_t at = 0;
    for (uint64_t n : pieces) {
      EXPECT_FALSE(link.hasPacket());
      EXPECT_EQ(n, link.feed(Bytes(packet) + at, n));
      at += n;
    }
    EXPECT_TRUE(link.hasPacket());
    Dispatch(link);
    EXPECT_EQ(std::vector<std::string>{"p:hi"}, log.calls) << pieces.size();
    EXPECT_FALSE(link.hasPacket());
  }
}

TEST(CoreLinkFramer, StrayBytesAndMisframedRuns) {
  CCSCoreLink link;
  SLog log;
  ASSERT_TRUE(link.registerGroup("grp", log.handler("g")));
  const CCoreLinkPacket packet = Make("grp", "prop", "string", "ok", 2);
  std::string stream = "\x01\x02";
  stream += std::string(reinterpret_cast<const char*>(&packet), sizeof(packet));
  // In "TTQCL" the first 'T' is out of place: the frame starts at the second one (a packet of
  // an unregistered group, made of garbage, that takes one more byte).
  stream += "TTQCL" + std::string(251, 'z');
  // A run of magic letters without an 'L' neither overflows the assembly area nor costs the
  // packet behind it.
  stream += std::string(300, 'T');
  stream += std::string(reinterpret_cast<const char*>(&packet), sizeof(packet));
  link.feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
  Dispatch(link);
  EXPECT_EQ((std::vector<std::string>{"g:ok", "g:ok"}), log.calls);
}

TEST_F(CoreLinkDispatch, OversizedPayloadByteReachesNoHandler) {
  CCoreLinkPacket packet = Make("grp", "prop", "string", "x", 1);
  packet.u8Size = 255;
  Feed(link, packet);
  EXPECT_EQ("[CORELINK]: Invalid payload size 255, packet dropped.\n", Dispatch(link));
  EXPECT_TRUE(log.calls.empty());
}

TEST(CoreLinkSequence, ChecksPrintAndStillDeliver) {
  struct SCase {
    uint32_t first, second;
    const char* expected;
  };
  const SCase cases[] = {
      {5, 5, "[CORELINK]: Invalid sequence detected !\n"},
      {5, 8, "[CORELINK]: Sequence jump detected, delta=3.\n"},
      {8, 5, "[CORELINK]: Invalid sequence detected !\n[CORELINK]: Sequence jump detected, delta=-3.\n"},
      {5, 6, ""},
  };
  for (const SCase& c : cases) {
    CCSCoreLink link;
    SLog log;
    ASSERT_TRUE(link.registerProperty("grp", "prop", "string", log.handler("p")));
    CCoreLinkPacket one = Make("grp", "prop", "string", "1", 1);
    CCoreLinkPacket two = Make("grp", "prop", "string", "2", 1);
    one.u32Sequence = c.first;
    two.u32Sequence = c.second;
    Feed(link, one);
    Dispatch(link);
    Feed(link, two);
    EXPECT_EQ(c.expected, Dispatch(link)) << c.first << " " << c.second;
    EXPECT_EQ((std::vector<std::string>{"p:1", "p:2"}), log.calls);
  }
}

TEST_F(CoreLinkDispatch, GroupFirstThenPropertyAndTypeMismatch) {
  EXPECT_FALSE(link.registerProperty("grp", "prop", "uint32", log.handler("other")));
  EXPECT_FALSE(link.registerGroup("grp", log.handler("other")));
  const CCoreLinkPacket good = Make("grp", "prop", "string", "a", 1);
  const CCoreLinkPacket wrongType = Make("grp", "prop", "uint32", "b", 1);
  Feed(link, good);
  Feed(link, wrongType);
  const std::string err = Dispatch(link);
  EXPECT_EQ((std::vector<std::string>{"g:a", "p:a", "g:b"}), log.calls);
  EXPECT_NE(std::string::npos, err.find("[CORELINK]: Type mismatch for property.\n"));
}

TEST_F(CoreLinkDispatch, SyntheticPropertyAndMisuse) {
  EXPECT_TRUE(link.fireSyntheticProperty("grp", "prop", "other", "s", 1));
  EXPECT_FALSE(link.fireSyntheticProperty("grp", "none", "string", "s", 1));
  EXPECT_FALSE(link.fireSyntheticProperty("grp", "", "string", "s", 1));
  EXPECT_TRUE(link.fireSyntheticProperty("grp", "prop", "string", nullptr, 0));
  EXPECT_EQ((std::vector<std::string>{"p:s", "p:"}), log.calls);
  EXPECT_FALSE(link.hasPacket());
  link.processPendingPackets();
  const uint8_t byte = 'T';
  EXPECT_REPORT_COND(link.feed(nullptr, 1), "Pointer data is NULL", "nullptr == pData");
  EXPECT_REPORT_COND(link.feed(&byte, 0), "Cannot push 0 bytes", "0 == szDataSz");
  CCoreLinkPacket p;
  EXPECT_REPORT_COND(link.nextPacket(p), "Empty packet queue", "m_pImpl->m_rbPkt.isEmpty()");
}

}  // namespace
