// The core-link transport inside one process: its queues, their limits and one-time messages,
// and a child transport fed by a fake parent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "shm_cs4corelink.h"
#include "shm_link_test_support.h"
#include "tq_test.h"

namespace {

using tqshm::CComSystemForCoreLink;

tqcore::CBuffer Packet(std::vector<uint8_t>& bytes) {
  return tqcore::CBuffer::AssumeInside(bytes.data(), bytes.size(), bytes.size());
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Polls a condition generously (a loaded two-core machine); false when it never held.
template <typename Fn>
bool WaitFor(Fn fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ComSystemForCoreLink, QueuesWithoutALink) {
  CComSystemForCoreLink cs;
  EXPECT_STREQ("DuplexSHM", cs.name());
  tqcore::CHeapBuffer out(65536, 0);
  auto none = cs.receive(out);
  ASSERT_FALSE(none.isError());
  EXPECT_EQ(0u, none.get());

  tqcore::CBuffer nil;
  std::vector<uint8_t> large(65513, 1);
  struct Case {
    tqcore::CBuffer in;
    const char* error;
  };
  const Case cases[] = {
      {nil, "NIL input buffer"},
      {tqcore::CBuffer::AssumeInside(&cs, 8, 0), "Input buffer is empty"},
      {Packet(large), "Buffer exceeds link payload"},
  };
  for (const Case& c : cases) {
    auto r = cs.transmit(c.in);
    ASSERT_TRUE(r.isError()) << c.error;
    EXPECT_STREQ(c.error, r.error().messageOnly());
  }
  auto r = cs.receive(nil);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Output buffer is NIL", r.error().messageOnly());
  // Nothing takes from the output queue: 1024 packets fill it, later ones are dropped with one
  // message for the whole process, and still answer their size.
  std::vector<uint8_t> packet(256, 7);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(256u, cs.transmit(Packet(packet)).get());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(256u, cs.transmit(Packet(packet)).get());
  CComSystemForCoreLink other;
  for (int i = 0; i < 1030; ++i) (void)other.transmit(Packet(packet));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LE(Count(err, "[CS4CL]: SHM output queue full\n"), 1) << err;
}

TEST(ComSystemForCoreLink, ReceiveKeepsWhatFits) {
  tqshmtest::SFakeParent parent(tqtest::TempDir() + "/cs.SHM.00000001.shmf");
  auto cs = std::make_unique<CComSystemForCoreLink>();
  auto joined = cs->connect(parent.area);
  ASSERT_FALSE(joined.isError()) << joined.error().message();
  for (uint32_t i = 1; i <= 300; ++i) {
    auto slot = tqshmtest::Slot(tqshmtest::kDUPL, i, 256, static_cast<uint8_t>(i));
    ASSERT_TRUE(WaitFor([&] { return parent.put(slot) != 0; })) << i;
  }
  ASSERT_TRUE(WaitFor([&] { return parent.takenByChild() >= 300; }));
  // A probe sent now leaves in the pass that took the last message or a later one, so once it
  // arrives, all 300 are in the input queue.
  std::vector<uint8_t> probe(256, 'Z');
  ASSERT_FALSE(cs->transmit(Packet(probe)).isError());
  ASSERT_TRUE(WaitFor([&] { return tqshmtest::SlotMarker(parent.take()) == tqshmtest::kDUPL; }));

  tqcore::CHeapBuffer out(65536, 0);
  testing::internal::CaptureStderr();
  auto got = cs->receive(out);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(got.isError());
  EXPECT_EQ(65536u, got.get());
  EXPECT_EQ(44, Count(err, "[CS4CL]: NO MORE SPACE IN BUFOUT (count=65536, cap=65536)\n")) << err;
  tqcore::CUnsafeBufferReader reader(out);
  for (uint64_t i = 0; i < 256; ++i) ASSERT_EQ(static_cast<uint8_t>(i + 1), *reader.unsafeBytePtrAt(i * 256)) << i;
  EXPECT_EQ(0u, cs->receive(out).get());  // the rest were dropped
  cs.reset();                             // stops the thread; the child side only detaches
  EXPECT_EQ(0, ::access(parent.area.c_str(), F_OK));
}

}  // namespace
