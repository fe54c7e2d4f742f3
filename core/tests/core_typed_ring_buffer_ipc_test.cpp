#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core_properties.h"
#include "core_property_io.h"
#include "core_typed_ring_buffer_ipc.h"
#include "support/core_ring_ipc_support.h"
#include "tq_test.h"

namespace {

using tqcore::CIpcRingBuffer;
using namespace tqtest::ring;

TEST(CIpcRingBuffer, WriterCreatesAPrivateFileWithTheDescribedHeader) {
  const std::string path = RingPath();
  CIpcRingBuffer writer(sizeof(SItem), 4);
  EXPECT_EQ(sizeof(SItem), writer.itemSize());
  EXPECT_EQ(4u, writer.size());
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());

  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  EXPECT_EQ(80 + 4 * sizeof(SItem), static_cast<uint64_t>(st.st_size));

  // python3's struct module reads the header independently of this code.
  const auto result = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import struct,sys\n"
       "d=open(sys.argv[1],'rb').read()\n"
       "print(struct.unpack('<8sQQQQQQQQII', d[:80]))\n",
       path});
  ASSERT_EQ(0, result.exitCode) << result.err;
  // marker, version, size, item size, count, data offset, flags (writer attached and ready
  // for a reader), activities, indices.
  EXPECT_EQ("(b'RINGIPCX', 1, 144, 16, 4, 80, 18, 0, 0, 0, 0)\n", result.out);

  EXPECT_TRUE(writer.isTxConnected());
  EXPECT_FALSE(writer.isRxConnected());
  EXPECT_TRUE(writer.isFull());  // no reader yet
  EXPECT_TRUE(writer.isEmpty());
}

TEST(CIpcRingBuffer, GeometryErrors) {
  const struct {
    uint64_t itemSize;
    uint64_t itemCount;
    const char* message;
  } cases[] = {
      {0, 4, "Invalid item size"},
      {8, 0, "Invalid item count"},
      {8, CIpcRingBuffer::kMAX_ITEM_COUNT, "Invalid item count"},
      {UINT64_MAX / 2, 3, "Invalid size"},
  };
  for (const auto& c : cases) {
    CIpcRingBuffer ring(c.itemSize, c.itemCount);
    EXPECT_EQ(c.message, ErrorOf(ring.attachForWriting(RingPath(), CIpcRingBuffer::kCREATE_IF_MISSING)));
  }
  struct stat st {};
  EXPECT_NE(0, ::stat(RingPath().c_str(), &st));
}

TEST(CIpcRingBuffer, FourSlotsHoldThreeItemsInOrder) {
  const std::string path = RingPath();
  CIpcRingBuffer writer(sizeof(SItem), 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CIpcRingBuffer reader(1, 1);
  ASSERT_TRUE(reader.attachForReading(path).get());
  EXPECT_EQ(sizeof(SItem), reader.itemSize());
  EXPECT_EQ(4u, reader.size());
  EXPECT_TRUE(writer.isRxConnected());
  EXPECT_FALSE(writer.isFull());
  EXPECT_TRUE(reader.isEmpty());

  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(writer.isFull()) << i;
    writer.push(SItem{i + 1, "item"});
  }
  EXPECT_TRUE(writer.isFull());
  EXPECT_FALSE(reader.isEmpty());
  EXPECT_EQ(4u, reader.size());
  EXPECT_EQ(1u, reader.pop<SItem>()->sequence);
  EXPECT_FALSE(writer.isFull());

  // Round the ring twice more: order is kept across the wrap.
  uint64_t next = 4;
  uint64_t expected = 2;
  for (int round = 0; round < 8; ++round) {
    while (!writer.isFull()) writer.push(SItem{next++, "item"});
    while (!reader.isEmpty()) {
      const SItem* item = reader.pop<SItem>();
      ASSERT_NE(nullptr, item);
      EXPECT_EQ(expected++, item->sequence);
      EXPECT_STREQ("item", item->text);
    }
  }
  EXPECT_EQ(next, expected);
  EXPECT_EQ(next - 1, Info(writer, "TxActivity"));
  EXPECT_EQ(next - 1, Info(reader, "RxActivity"));
}

TEST(CIpcRingBuffer, OneReaderOnlyAndAFailedAttachChangesNothingShared) {
  const std::string path = RingPath();
  CIpcRingBuffer writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CIpcRingBuffer first(8, 4);
  ASSERT_TRUE(first.attachForReading(path).get());
  writer.push(uint64_t(7));
  ASSERT_EQ(7u, *first.pop<uint64_t>());
  first.shutdown();

  // The first reader has left; a second one finds the ring taken and must not mark a
  // reader as attached, nor reset the counters of the first.
  const std::string before = tqtest::ReadFile(path);
  CTestRing second(8, 4);
  auto attached = second.attachForReading(path);
  EXPECT_EQ(3u, attached.isError() ? attached.error().code() : 0u);
  EXPECT_EQ("Not ready for RX", attached.isError() ? std::string(attached.error().messageOnly()) : "");
  EXPECT_EQ(before, tqtest::ReadFile(path));
  EXPECT_FALSE(writer.isRxConnected());
  EXPECT_TRUE(writer.isFull());
  EXPECT_TRUE(second.isEmpty());
  uint64_t size = 5;
  EXPECT_EQ(nullptr, second.pop(size));
  EXPECT_EQ(5u, size);
}

TEST(CIpcRingBuffer, DetachFlagsAndReaderAfterTheWriterLeft) {
  const std::string path = RingPath();
  CIpcRingBuffer writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(path, CIpcRingBuffer::kCREATE_IF_MISSING).get());
  tqcore::CProperties empty;
  CIpcRingBuffer unattached(8, 4);
  unattached.askForInfo(empty);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(1u, Info(writer, "TxConnected"));
  EXPECT_EQ(1u, Info(writer, "RxCanRead"));
  EXPECT_EQ(1u, Info(writer, "Version"));
  EXPECT_EQ(80u + 32u, Info(writer, "Size"));
  EXPECT_EQ(8u, Info(writer, "ItemSize"));
  EXPECT_EQ(4u, Info(writer, "ItemCount"));
  {
    CIpcRingBuffer reader(8, 4);
    ASSERT_TRUE(reader.attachForReading(path).get());
    EXPECT_EQ(0u, Info(writer, "RxCanRead"));
    EXPECT_EQ(1u, Info(writer, "RxConnected"));
  }  // the destructor detaches in order
  EXPECT_EQ(0u, Info(writer, "RxConnected"));
  EXPECT_EQ(1u, Info(writer, "RxCleanExit"));
  EXPECT_TRUE(writer.isFull());

  writer.shutdown();
  EXPECT_FALSE(writer.isTxConnected());
  SHeaderBytes h = ReadHeader(path);
  EXPECT_EQ(0x4u | 0x8u, h.flags);  // both left in order, neither attached
  CIpcRingBuffer late(8, 4);
  auto attached = late.attachForReading(path);
  EXPECT_EQ("Unconnected IPC ring buffer", attached.isError() ? std::string(attached.error().messageOnly()) : "");
  EXPECT_EQ(1u, attached.isError() ? attached.error().code() : 0u);
}

TEST(CIpcRingBuffer, WriterAttachCases) {
  const std::string path = RingPath();
  // A file of the wrong length is left as it was, in either mode.
  tqtest::WriteFile(path, "short");
  for (auto mode : {CIpcRingBuffer::kCREATE_IF_MISSING, CIpcRingBuffer::kOPEN_EXISTING}) {
    CIpcRingBuffer ring(8, 4);
    EXPECT_EQ("File size mismatch", ErrorOf(ring.attachForWriting(path, mode)));
    EXPECT_EQ("short", tqtest::ReadFile(path));
  }
  // Opening an existing ring needs the file.
  const std::string missing = RingPath("missing.bin");
  CIpcRingBuffer ring(8, 4);
  EXPECT_NE("<no error>", ErrorOf(ring.attachForWriting(missing, CIpcRingBuffer::kOPEN_EXISTING)));
  struct stat st {};
  EXPECT_NE(0, ::stat(missing.c_str(), &st));

  // A writer attaching again wipes the queued items and asks for a new reader.
  CIpcRingBuffer writer(8, 4);
  ASSERT_TRUE(writer.attachForWriting(RingPath("r.bin"), CIpcRingBuffer::kCREATE_IF_MISSING).get());
  CIpcRingBuffer reader(8, 4);
  ASSERT_TRUE(reader.attachForReading(RingPath("r.bin")).get());
  writer.push(uint64_t(1));
  writer.push(uint64_t(2));
  CIpcRingBuffer again(8, 4);
  ASSERT_TRUE(again.attachForWriting(RingPath("r.bin"), CIpcRingBuffer::kOPEN_EXISTING).get());
  EXPECT_TRUE(reader.isEmpty());
  EXPECT_TRUE(again.isFull());
  EXPECT_EQ(1u, Info(again, "RxCanRead"));

  // Attaching to another ring first leaves the old one in order: its reader does not keep
  // seeing a writer that is gone.
  CIpcRingBuffer moving(8, 4);
  ASSERT_TRUE(moving.attachForWriting(RingPath("first.bin"), CIpcRingBuffer::kCREATE_IF_MISSING).get());
  ASSERT_TRUE(moving.attachForWriting(RingPath("second.bin"), CIpcRingBuffer::kCREATE_IF_MISSING).get());
  EXPECT_EQ(0x8u | 0x10u, ReadHeader(RingPath("first.bin")).flags);  // left in order, never taken
  EXPECT_EQ(0x2u | 0x10u, ReadHeader(RingPath("second.bin")).flags);

  // clear drops every unread item.
  CIpcRingBuffer reader2(8, 4);
  ASSERT_TRUE(reader2.attachForReading(RingPath("r.bin")).get());
  again.push(uint64_t(3));
  again.push(uint64_t(4));
  EXPECT_FALSE(reader2.isEmpty());
  again.clear();
  EXPECT_TRUE(reader2.isEmpty());
  again.push(uint64_t(5));
  EXPECT_EQ(5u, *reader2.pop<uint64_t>());
}

// A writer process and this process as the reader move 1000 items, in order, through a
// ring of 8 slots.
TEST(CIpcRingBuffer, WriterProcessAndReaderProcess) {
  const std::string path = RingPath();
  tqtest::SProcessResult writerResult;
  std::thread writerThread(
      [&] { writerResult = tqtest::RunProcess({tqtest::BinPath("tq_core_ring_ipc_probe"), "write", path, "1000"}); });
  // Bounded waits (1 ms steps): a writer that never comes fails the test instead of hanging it.
  auto waitFor = [](auto condition) {
    for (int i = 0; i < 30000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  };
  CIpcRingBuffer reader(1, 1);
  const bool attached = waitFor([&] {
    auto result = reader.attachForReading(path);
    if (result.isError()) {
      (void)result.error();
      return false;
    }
    return true;
  });
  uint64_t expected = 1;
  if (attached) {
    EXPECT_EQ(sizeof(SItem), reader.itemSize());
    while (expected <= 1000 && waitFor([&] { return !reader.isEmpty(); })) {
      const SItem* item = reader.pop<SItem>();
      // The writer thread is joined below whatever happens here.
      if (nullptr == item || expected != item->sequence) {
        ADD_FAILURE() << "item " << expected << " missing or out of order";
        break;
      }
      EXPECT_EQ("n" + std::to_string(expected), item->text);
      ++expected;
    }
  }
  writerThread.join();
  EXPECT_TRUE(attached);
  EXPECT_EQ(1001u, expected);
  EXPECT_EQ(0, writerResult.exitCode) << writerResult.err;
  EXPECT_EQ("pushed 1000\n", writerResult.out);
  EXPECT_EQ(1u, Info(reader, "TxCleanExit"));
}

}  // namespace
