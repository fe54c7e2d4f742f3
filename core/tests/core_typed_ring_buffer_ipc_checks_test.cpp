// The reader's checks of a ring file written by another process, the checks before each
// access, and the misuse reports.
#include <cstdint>
#include <string>

#include "core_typed_ring_buffer_ipc.h"
#include "support/core_ring_ipc_support.h"
#include "tq_test.h"

namespace {

using tqcore::CIpcRingBuffer;
using namespace tqtest::ring;

// A valid prepared ring of 4 slots of 8 bytes, changed by each case.
SHeaderBytes Prepared() {
  SHeaderBytes h;
  h.size = 80 + 4 * 8;
  h.itemSize = 8;
  h.itemCount = 4;
  h.flags = 0x2 | 0x10;
  return h;
}

TEST(CIpcRingBufferChecks, ReaderRefusesHeadersThatDoNotFitTheFile) {
  const struct {
    const char* name;
    void (*change)(SHeaderBytes&, uint64_t&);
    const char* message;
    uint64_t code;  // 0: none of its own
  } cases[] = {
      {"marker", [](SHeaderBytes& h, uint64_t&) { h.marker[7] = 'Y'; }, "Not a valid IPC ring buffer", 0},
      {"shorter than a header", [](SHeaderBytes&, uint64_t& n) { n = 40; }, "Not a valid IPC ring buffer", 0},
      {"version", [](SHeaderBytes& h, uint64_t&) { h.version = 2; }, "Version mismatch", 0},
      {"size 0", [](SHeaderBytes& h, uint64_t&) { h.size = 0; }, "Invalid IPC ring buffer size", 0},
      {"data offset", [](SHeaderBytes& h, uint64_t&) { h.dataOffset = 72; }, "Invalid header for IPC ring buffer", 0},
      {"item size 0", [](SHeaderBytes& h, uint64_t&) { h.itemSize = 0; }, "Invalid item size", 0},
      {"item count 0", [](SHeaderBytes& h, uint64_t&) { h.itemCount = 0; }, "Invalid item count", 0},
      {"size formula", [](SHeaderBytes& h, uint64_t&) { h.size = 80 + 5 * 8; }, "Size mismatch", 0},
      // The header agrees with itself but not with the file: slots would lie past the mapping.
      {"file shorter than the header says",
       [](SHeaderBytes& h, uint64_t& n) {
         h.itemCount = 400;
         h.size = 80 + 400 * 8;
         n = 80 + 4 * 8;
       },
       "Size mismatch", 0},
      {"count product overflows",
       [](SHeaderBytes& h, uint64_t&) {
         h.itemSize = uint64_t(1) << 33;
         h.itemCount = uint64_t(1) << 31;
         h.size = 80;  // 80 + 2^64 wraps to 80
       },
       "Invalid item count", 0},
      {"slots past the end", [](SHeaderBytes& h, uint64_t&) { h.dataOffset = 96; }, "Invalid header for IPC ring buffer", 0},
      {"read index beyond the count", [](SHeaderBytes& h, uint64_t&) { h.readIndex = 9; }, "Invalid header for IPC ring buffer", 0},
      {"write index at the count", [](SHeaderBytes& h, uint64_t&) { h.writeIndex = 4; }, "Invalid header for IPC ring buffer", 0},
      {"no writer", [](SHeaderBytes& h, uint64_t&) { h.flags = 0x10; }, "Unconnected IPC ring buffer", 1},
      {"taken", [](SHeaderBytes& h, uint64_t&) { h.flags = 0x2 | 0x1; }, "Not ready for RX", 3},
  };
  for (const auto& c : cases) {
    SHeaderBytes h = Prepared();
    uint64_t fileSize = 80 + 4 * 8;
    c.change(h, fileSize);
    const std::string path = RingPath("case.bin");
    WriteRing(path, h, fileSize);
    const std::string before = tqtest::ReadFile(path);
    CTestRing reader(8, 4);
    auto attached = reader.attachForReading(path);
    ASSERT_TRUE(attached.isError()) << c.name;
    // Errors without a code of their own carry the code the error value derives from the message.
    if (0 != c.code) {
      EXPECT_EQ(c.code, attached.error().code()) << c.name;
    }
    EXPECT_EQ(c.message, std::string(attached.error().messageOnly())) << c.name;
    // Nothing shared was changed, and the object stays unattached.
    EXPECT_EQ(before, tqtest::ReadFile(path)) << c.name;
    EXPECT_TRUE(reader.isEmpty()) << c.name;
    EXPECT_FALSE(reader.isTxConnected()) << c.name;
    uint64_t size = 0;
    EXPECT_EQ(nullptr, reader.pop(size)) << c.name;
  }

  // A file that cannot be mapped: code 2 with the mapping's message.
  CIpcRingBuffer reader(8, 4);
  auto missing = reader.attachForReading(RingPath("missing.bin"));
  ASSERT_TRUE(missing.isError());
  EXPECT_EQ(2u, missing.error().code());
  EXPECT_NE(std::string::npos, std::string(missing.error().messageOnly()).find("missing.bin"));

  // The hand-made ring itself is accepted.
  WriteRing(RingPath("good.bin"), Prepared(), 80 + 4 * 8);
  EXPECT_TRUE(reader.attachForReading(RingPath("good.bin")).get());
  EXPECT_EQ(8u, reader.itemSize());
  EXPECT_EQ(4u, reader.size());
}

// The other process may write anything into the header after the attach: an index or a
// geometry that no longer fits stops both sides instead of reaching outside the slots.
TEST(CIpcRingBufferChecks, HeaderChangedAfterTheAttachStopsBothSides) {
  const std::string path = RingPath();
  CTestRing writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CTestRing reader(8, 4);
  ASSERT_TRUE(reader.attachForReading(path).get());
  writer.push(uint64_t(11));
  const std::string slots = tqtest::ReadFile(path).substr(80);

  const struct {
    const char* name;
    std::streamoff offset;
    uint64_t value;
    std::size_t width;
  } cases[] = {
      {"read index", 76, 1000, 4},
      {"write index", 72, 4, 4},
      {"item count", 32, 1000, 8},
      {"item size", 24, 4096, 8},
      {"data offset", 40, 1 << 20, 8},
  };
  for (const auto& c : cases) {
    const std::string original = tqtest::ReadFile(path).substr(static_cast<std::size_t>(c.offset), c.width);
    Poke(path, c.offset, &c.value, c.width);
    EXPECT_TRUE(reader.isEmpty()) << c.name;
    EXPECT_TRUE(writer.isFull()) << c.name;
    uint64_t size = 0;
    EXPECT_EQ(nullptr, reader.pop(size)) << c.name;
    writer.push(uint64_t(12));
    writer.clear();
    EXPECT_EQ(slots, tqtest::ReadFile(path).substr(80)) << c.name;
    Poke(path, c.offset, original.data(), c.width);
  }
  EXPECT_EQ(11u, *reader.pop<uint64_t>());
  EXPECT_TRUE(reader.isEmpty());
}

TEST(CIpcRingBufferChecks, MisuseReports) {
  const std::string path = RingPath();
  CTestRing writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CTestRing reader(8, 4);
  ASSERT_TRUE(reader.attachForReading(path).get());
  const uint64_t value = 1;
  const char big[9] = "12345678";
  uint64_t size = 0;
  EXPECT_REPORT_COND(writer.push(nullptr, 8), "Item pointer is NULL", "nullptr == item");
  EXPECT_REPORT_COND(writer.push(&value, 0), "Item size is 0", "0 == size");
  EXPECT_REPORT_COND(reader.push(&value, 8), "push() on RX not allowed", "'R' == m_pImpl->m_u1RXorTX");
  EXPECT_REPORT_COND(writer.pop(size), "pop() on TX not allowed", "'T' == m_pImpl->m_u1RXorTX");
  EXPECT_REPORT_COND(static_cast<const CTestRing&>(writer).pop(size), "pop() on TX not allowed",
                     "'T' == m_pImpl->m_u1RXorTX");
  // An item never spills into the next slot.
  EXPECT_REPORT_COND(writer.push(big, sizeof(big)), "Item larger than a slot", "size > m_pImpl->m_szItemSize");
  EXPECT_TRUE(reader.isEmpty());

  // Typed pop: the size must be the item's, which also catches an unattached ring.
  writer.push(value);
  EXPECT_REPORT_COND(reader.pop<uint32_t>(), "Size mismatch", "szOut != sizeof(T)");
  CIpcRingBuffer unattached(8, 4);
  EXPECT_REPORT_COND(unattached.pop<uint64_t>(), "Size mismatch", "szOut != sizeof(T)");
  // Roles stay after detaching.
  writer.shutdown();
  EXPECT_REPORT(writer.pop(size), "pop() on TX not allowed");

  // A moved-from ring has no implementation.
  CIpcRingBuffer moved(std::move(reader));
  EXPECT_EQ(8u, moved.itemSize());
  EXPECT_REPORT_COND(reader.isEmpty(), "Implementation pointer is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT(reader.shutdown(), "Implementation pointer is NULL");
  EXPECT_REPORT(reader.attachForReading(path), "Implementation pointer is NULL");
}

TEST(CIpcRingBufferChecks, MoveTransfersTheAttachment) {
  const std::string path = RingPath();
  CIpcRingBuffer writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CIpcRingBuffer reader(8, 4);
  ASSERT_TRUE(reader.attachForReading(path).get());
  CIpcRingBuffer other(8, 2);
  other = std::move(reader);
  EXPECT_EQ(4u, other.size());
  writer.push(uint64_t(5));
  EXPECT_EQ(5u, *other.pop<uint64_t>());
  EXPECT_TRUE(writer.isRxConnected());
}

}  // namespace
