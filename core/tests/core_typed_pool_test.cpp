// The buffer pool: ids in increasing order, oldest free id first, zeroed buffers, checks.
#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_typed_pool.h"
#include "tq_test.h"

namespace {

using Pool = tqcore::CTypedPool<tqcore::CHeapBuffer, 4>;

TEST(CoreTypedPool, LendsBuffersByIdOldestFreeFirst) {
  Pool pool(64);
  EXPECT_EQ(4u, pool.freeCount());
  std::vector<uint64_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(pool.nextBuffer().id());
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 2, 3}), ids);
  EXPECT_FALSE(pool.hasBuffer());
  EXPECT_EQ(0u, pool.freeCount());
  pool.release(2);
  pool.release(0);
  EXPECT_TRUE(pool.hasBuffer());
  EXPECT_EQ(2u, pool.freeCount());
  EXPECT_EQ(2u, pool.nextBuffer().id());
  EXPECT_EQ(0u, pool.nextBuffer().id());
  EXPECT_REPORT_COND((void)pool.nextBuffer(), "No buffer available", "true");
}

TEST(CoreTypedPool, BuffersStartZeroedAtTheirSize) {
  Pool pool(4096);
  uint64_t visited = 0;
  EXPECT_FALSE(pool.forEach([&](tqcore::CHeapBuffer& b) {
    EXPECT_EQ(visited, b.id());
    EXPECT_EQ(4096u, b.capacityInBytes());
    tqcore::CUnsafeBufferWriter w(b);
    const unsigned char* p = w.unsafeBytePtrAt(0);
    for (uint64_t i = 0; i < 4096; ++i)
      if (p[i] != 0) {
        ADD_FAILURE() << "byte " << i << " of buffer " << b.id();
        break;
      }
    ++visited;
    return true;
  }));
  EXPECT_EQ(4u, visited);
  // Stopping early answers true; an empty function makes no call.
  uint64_t calls = 0;
  EXPECT_TRUE(pool.forEach([&](tqcore::CHeapBuffer&) { return ++calls < 2; }));
  EXPECT_EQ(2u, calls);
  EXPECT_FALSE(pool.forEach(nullptr));
}

TEST(CoreTypedPool, ReleaseChecks) {
  Pool pool(16);
  (void)pool.nextBuffer();
  // An id beyond the pool is only logged; the free ring is unchanged.
  EXPECT_NO_REPORT(pool.release(4));
  uint64_t free = 0;
  while (pool.hasBuffer()) {
    (void)pool.nextBuffer();
    ++free;
  }
  EXPECT_EQ(3u, free);
  // A buffer whose id was changed under the pool is no longer found.
  pool.forEach([](tqcore::CHeapBuffer& b) {
    if (1 == b.id()) b.setID(9);
    return true;
  });
  EXPECT_REPORT_COND(pool.release(1), "No buffer with that ID", "0 == szOK");
}

TEST(CoreHeapBuffer, AllocateZeroed) {
  tqcore::CHeapBuffer b;
  EXPECT_FALSE(b.allocateZeroed(100, tqcore::CCoreTrace::Empty(), __LINE__).isError());
  EXPECT_EQ(100u, b.capacityInBytes());
  EXPECT_EQ(0u, b.countInBytes());
  auto again = b.allocateZeroed(100, tqcore::CCoreTrace::Empty(), __LINE__);
  ASSERT_TRUE(again.isError());
  EXPECT_EQ(std::string("Buffer already allocated"), again.error().messageOnly());
  tqcore::CHeapBuffer c;
  auto zero = c.allocateZeroed(0, tqcore::CCoreTrace::Empty(), __LINE__);
  ASSERT_TRUE(zero.isError());
  EXPECT_EQ(std::string("An heap buffer shall not have size 0"), zero.error().messageOnly());
}

}  // namespace
