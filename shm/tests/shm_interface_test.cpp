// Attachment, the mailbox protocol and the queries, within one process over a registered buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../core/tests/support/core_console_capture.h"
#include "shm_interface.h"
#include "shm_test_support.h"
#include "tq_test.h"

namespace {

const std::string& D() { return tqshm::tqShmDefaultDescriptor(); }

class ShmInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    tqshm::tqShmMakerEnableQuitedMode(true);
    ASSERT_EQ(0, tqShmRegisterBuffer(kName, D().c_str(), memory.data(), memory.size())) << tqShmLastError();
  }
  void TearDown() override {
    for (void* h : handles) tqShmDetach(h);
    EXPECT_EQ(0, tqShmRegisterBuffer(kName, nullptr, nullptr, 0)) << tqShmLastError();
    // Removing an in-process area removes its semaphores too.
    for (const std::string& n : cleaner.names) EXPECT_NE(0, ::access(("/dev/shm/" + n).c_str(), F_OK)) << n;
  }
  void* Attach(const char* node) {
    void* h = tqShmAttach((std::string(node) + "@" + kName).c_str(), D().c_str());
    EXPECT_NE(nullptr, h) << tqShmLastError();
    if (h) handles.push_back(h);
    return h;
  }
  static constexpr const char* kName = "ShmInterfaceArea";
  std::vector<uint8_t> memory = std::vector<uint8_t>(530444);
  tqshmtest::SSemaphoreCleaner cleaner{kName, {"PEER_A", "PEER_B"}, true};
  std::vector<void*> handles;
};

TEST_F(ShmInterface, AttachFailures) {
  tqtest::CCapturingConsole console;
  EXPECT_EQ(nullptr, tqShmAttach("PEER_A", D().c_str()));
  EXPECT_STREQ("Invalid name format.", tqShmLastError());
  EXPECT_EQ(nullptr, tqShmAttach("PEER_C@ShmInterfaceArea", D().c_str()));
  EXPECT_STREQ("NULL: ERR=No node with name \"PEER_C\"", tqShmLastError());
  EXPECT_EQ(nullptr, tqShmAttach("PEER_A@ShmInterfaceArea", (D() + "#\n").c_str()));
  EXPECT_STREQ("NULL: ERR=Descriptor CRC mismatch", tqShmLastError());
  EXPECT_EQ(nullptr, tqShmAttach("PEER_A@/nonexistent/area.shmf", D().c_str()));
  EXPECT_EQ(0, std::strncmp("NULL: ERR=", tqShmLastError(), 10));
  // Registry rules.
  EXPECT_EQ(1, tqShmRegisterBuffer(kName, D().c_str(), memory.data(), memory.size()));
  EXPECT_STREQ("Buffer with name \"ShmInterfaceArea\" already in registry", tqShmLastError());
  std::vector<uint8_t> small(530443);
  EXPECT_EQ(1, tqShmRegisterBuffer("small", D().c_str(), small.data(), small.size()));
  EXPECT_STREQ("Buffer with name \"small\" too small, use 530444", tqShmLastError());
  EXPECT_EQ(1, tqShmRegisterBuffer(nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ("Buffer with name NULL not allowed !", tqShmLastError());
  void* a = tqShmAttach("PEER_A@ShmInterfaceArea@ignored", D().c_str());  // a third part is ignored
  ASSERT_NE(nullptr, a) << tqShmLastError();
  handles.push_back(a);
  EXPECT_EQ(1, tqShmRegisterBuffer(kName, nullptr, nullptr, 0));
  EXPECT_STREQ("Buffer with name \"ShmInterfaceArea\" is in use, cannot remove", tqShmLastError());
  EXPECT_STREQ("UNDEFINED", tqShmStatusToString(0));
  EXPECT_STREQ("INVALID-CRC", tqShmStatusToString(0x10000001));
  EXPECT_EQ(0x06000000u, tqShmVersion());
}

TEST_F(ShmInterface, MailboxProtocol) {
  void* a = Attach("PEER_A");
  void* b = Attach("PEER_B");
  ASSERT_TRUE(a && b);
  const uint64_t b2a = tqShmAddressForVariable(b, "PEER_A.B_2_A", nullptr);
  ASSERT_EQ(0x110A4u, b2a);
  // A read before any write gives the attach-time zeros with result n.
  std::vector<uint8_t> got(100, 0xEE);
  int writer = -1;
  EXPECT_EQ(100u, tqShmGetByAddress(a, b2a, got.data(), got.size(), &writer));
  EXPECT_EQ(std::vector<uint8_t>(100, 0), got);

  std::vector<uint8_t> msg(70000, 0x5A);  // larger than the variable: only 65536 bytes go in
  EXPECT_EQ(65536u, tqShmSetByAddress(b, b2a, msg.data(), msg.size()));
  EXPECT_EQ(0u, tqShmSetByAddress(b, b2a, msg.data(), msg.size()));  // not read yet
  std::vector<uint8_t> big(65536);
  EXPECT_EQ(65536u, tqShmGet(a, "PEER_A.B_2_A", 12, big.data(), big.size(), &writer));
  EXPECT_EQ(std::vector<uint8_t>(65536, 0x5A), big);
  EXPECT_EQ(0x4140C, writer);
  tqshm::TqShmSegmentHeader seg;
  std::memcpy(&seg, memory.data() + 0x100C, sizeof(seg));
  EXPECT_EQ(0u, seg.uSegmentCRC);
  EXPECT_EQ(1u, seg.uReadCount);
  EXPECT_EQ(1u, seg.uWriteCount);
  // Read: the slot is free again.
  EXPECT_EQ(4u, tqShmSet(b, "PEER_A.B_2_A", 12, "abcd", 4));

  // Errors come back as -1 with a text.
  EXPECT_EQ(UINT64_MAX, tqShmGetByAddress(a, 0x10A5, got.data(), got.size(), nullptr));
  EXPECT_NE(nullptr, std::strstr(tqShmLastError(), "ERR=Invalid address 0x000010a5"));
  EXPECT_EQ(UINT64_MAX, tqShmGet(a, "PEER_A.nope", 11, got.data(), got.size(), nullptr));
  EXPECT_NE(nullptr, std::strstr(tqShmLastError(), "ERR=Invalid variable name PEER_A.nope"));
  EXPECT_REPORT(tqShmGet(a, "PEER_A.B_2_A", 3, got.data(), got.size(), nullptr), "Invalid name length");
}

TEST_F(ShmInterface, DamageSeenByAReader) {
  void* a = Attach("PEER_A");
  void* b = Attach("PEER_B");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(4u, tqShmSet(b, "PEER_A.A_2_B", 12, "abcd", 4));
  memory[0x100C + 5000] ^= 1;  // the segment changed behind the check
  std::vector<uint8_t> got(4);
  EXPECT_EQ(UINT64_MAX, tqShmGet(a, "PEER_A.A_2_B", 12, got.data(), got.size(), nullptr));
  EXPECT_EQ(0x10000001u, tqShmStatus(a));
  // A segment whose marker went away: -1 with a text, no report.
  std::memcpy(memory.data() + 0x4140C, "XXXX", 4);
  EXPECT_EQ(UINT64_MAX, tqShmSet(a, "PEER_B.A_2_B", 12, "abcd", 4));
  EXPECT_NE(nullptr, std::strstr(tqShmLastError(), "ERR=Corrupted marker for segment"));
}

TEST_F(ShmInterface, BulkIsClippedToTheDataArea) {
  void* a = Attach("PEER_A");
  void* b = Attach("PEER_B");
  ASSERT_TRUE(a && b);
  const std::vector<uint8_t> before(memory.begin() + 0x4140C + 262144, memory.end());
  std::vector<uint8_t> block(300000, 0x77);
  // PEER_B's data area: 262144 - 56 - 96 bytes.
  EXPECT_EQ(261992u, tqShmBulkSetByAddress(a, 0x4140C, block.data(), block.size()));
  EXPECT_EQ(before, std::vector<uint8_t>(memory.begin() + 0x4140C + 262144, memory.end()));
  std::vector<uint8_t> got(262144);
  EXPECT_EQ(262144u, tqShmBulkGet(b, got.data(), got.size(), nullptr));
  EXPECT_EQ(0x77, got[0]);
  EXPECT_EQ(0x77, got[261991]);
  EXPECT_REPORT(tqShmBulkSetByAddress(a, 0x100C, block.data(), 10), "Cannot writer to self node");
  EXPECT_EQ(UINT64_MAX, tqShmBulkSetByAddress(a, 0x1234, block.data(), 10));
  EXPECT_NE(nullptr, std::strstr(tqShmLastError(), "ERR=Invalid node address 0x00001234"));
  const char* failed[2] = {nullptr, nullptr};
  EXPECT_EQ(10u, tqShmBulkBroadcast(a, block.data(), 10, failed, 2));
  EXPECT_EQ(0u, tqShmBulkBroadcast(a, block.data(), 10, failed, 2));  // PEER_B has not read
  EXPECT_STREQ("PEER_B", failed[0]);
}

TEST_F(ShmInterface, Queries) {
  void* a = Attach("PEER_A");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(2, tqShmNodeCount(a));
  EXPECT_EQ(4108u, tqShmAddressForNode(a, "PEER_A"));
  EXPECT_EQ(4108u + 262144 + 1024, tqShmAddressForNode(a, "PEER_B"));
  EXPECT_EQ(UINT64_MAX, tqShmAddressForNode(a, "PEER_C"));
  EXPECT_STREQ("PEER_B", tqShmNodeName(a, 0x4140C));
  EXPECT_EQ(nullptr, tqShmNodeName(a, 0x4140D));
  EXPECT_REPORT(tqShmNodeName(a, 0), "NODEID 0 is not allowed");
  EXPECT_STREQ("PEER_A", tqShmThisNodeName(a));
  uint8_t type = 99;
  EXPECT_EQ(UINT64_MAX, tqShmAddressForVariable(a, "PEER_A.C_2_D", &type));
  EXPECT_EQ(99, type);
  EXPECT_EQ(0x514A4u, tqShmAddressForVariable(a, "PEER_B.B_2_A", &type));
  EXPECT_EQ(12, type);

  std::vector<tqshm::TqShmAddressMapItem> items;
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(tqshm::tqShmGetVariablesForNodeName(a, "PEER_B", items).isError());
  ASSERT_EQ(4u, items.size());
  EXPECT_EQ(0x414A4u, items[0].uOffset);
  uint64_t size = 0;
  auto base = tqshm::tqShmAddressFromHandle(a, &size);
  ASSERT_FALSE(base.isError());
  EXPECT_EQ(memory.data(), base.get());
  EXPECT_EQ(530444u, size);
  auto noSize = tqshm::tqShmAddressFromHandle(a, nullptr);
  ASSERT_TRUE(noSize.isError());
  EXPECT_STREQ("Size pointer cannot be NULL", noSize.error().messageOnly());

  static std::string seen;
  seen.clear();
  tqShmEnumerateNodes(a, [](void*, const char* n, uint64_t l, const void* d, uint64_t v) {
    seen += std::string(n, l) + "=" + std::to_string(v) + (d ? "!" : "") + ";";
  });
  tqShmEnumerateVariables(a, [](void*, const char* n, uint64_t, const void* d, uint64_t v) {
    uint32_t address = 0;
    std::memcpy(&address, d, 4);
    seen += std::string(n) + ":" + std::to_string(v) + "@" + std::to_string(address) + ";";
  });
  EXPECT_EQ("PEER_A=4108;PEER_B=267276;PEER_A.A_2_B:12@4260;PEER_A.B_2_A:12@69796;PEER_B.A_2_B:12@267428;"
            "PEER_B.B_2_A:12@332964;",
            seen);

  testing::internal::CaptureStdout();
  tqShmDumpReport(a);
  const std::string report = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      "== NODES\nPEER_A @ 0x0000100c\nPEER_B @ 0x0004140c\n== VARIABLES\n"
      "                            PEER_A.A_2_B @ 0x000010a4 [TYPE=12,SIZE=   65536] (CHECK: PEER_A.A_2_B)\n"
      "                            PEER_A.B_2_A @ 0x000110a4 [TYPE=12,SIZE=   65536] (CHECK: PEER_A.B_2_A)\n"
      "                            PEER_B.A_2_B @ 0x000414a4 [TYPE=12,SIZE=   65536] (CHECK: PEER_B.A_2_B)\n"
      "                            PEER_B.B_2_A @ 0x000514a4 [TYPE=12,SIZE=   65536] (CHECK: PEER_B.B_2_A)\n"
      "== RANGE\nPEER_A RANGE 0x000010a4 0x000110a4\nPEER_B RANGE 0x000414a4 0x000514a4\n",
      report);
}

}  // namespace
