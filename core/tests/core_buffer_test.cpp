#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_buffer_test");

namespace {

using tqcore::CBuffer;
using tqcore::CHeapBuffer;

std::string Content(const CBuffer& b) {
  tqcore::CUnsafeBufferReader r(b);
  return std::string(r.unsafeCStringAt(0), b.countInBytes());
}

TEST(CBuffer, FactoriesAndChecksum) {
  unsigned char mem[10] = {'a', 'b', 'c'};
  CBuffer inside = CBuffer::CreateInside(mem, 10);
  EXPECT_EQ(10u, inside.capacityInBytes());
  EXPECT_EQ(0u, inside.countInBytes());
  EXPECT_FALSE(inside.isReadOnly());
  CBuffer assumed = CBuffer::AssumeInside(mem, 10, 3);
  EXPECT_EQ(3u, assumed.countInBytes());
  EXPECT_TRUE(assumed.isReadOnly());
  EXPECT_EQ(0xFAD63FD4u, assumed.crc32(0));
  CBuffer nil = CBuffer::NIL();
  EXPECT_TRUE(nil.isNIL());
  EXPECT_TRUE(nil.isReadOnly());
  EXPECT_EQ(0u, nil.capacityInBytes());
  EXPECT_EQ(0u, nil.crc32(0));
  EXPECT_FALSE(nil.isReady());
  EXPECT_TRUE(inside.isReady());

  // Copies share the memory; a move leaves the source NIL.
  CBuffer mutableB = CBuffer::AssumeMutableInside(mem, 10, 3);
  mutableB.setID(7);
  CBuffer copy(mutableB);
  tqcore::CBufferWriter(copy).writeBytesAt(0, "x", 1);
  EXPECT_EQ('x', mem[0]);
  CBuffer moved(std::move(mutableB));
  EXPECT_TRUE(mutableB.isNIL());
  EXPECT_EQ(0u, mutableB.id());
  EXPECT_EQ(7u, moved.id());
  EXPECT_EQ(3u, moved.countInBytes());

  EXPECT_REPORT_COND(CBuffer::CreateInside(nullptr, 10), "Cannot create a buffer inside a NULL memory area",
                     "nullptr == pAddr");
  EXPECT_REPORT_COND(CBuffer::CreateInside(mem, 0), "Cannot create a buffer with gross size 0", "0 == szSize");
  EXPECT_REPORT_COND(CBuffer::AssumeInside(nullptr, 1, 0), "Cannot assume a buffer inside a NULL memory area",
                     "nullptr == pAddr");
  EXPECT_REPORT_COND(CBuffer::AssumeMutableInside(mem, 0, 0), "Cannot assume a buffer with gross size 0",
                     "0 == szSize");
}

TEST(CBuffer, AutoBufferCopies) {
  tqcore::CAutoBuffer<256> a;
  EXPECT_EQ(256u, a.capacityInBytes());
  EXPECT_EQ(tqcore::kBUFFER_AUTO, a.type());
  tqcore::CBufferWriter(a).append("hello");
  tqcore::CAutoBuffer<256> b(a);
  tqcore::CBufferWriter(a).writeBytesAt(0, "J", 1);
  EXPECT_EQ("hello", Content(b));  // b owns its own bytes
  EXPECT_EQ("J", Content(a));
  b = a;
  EXPECT_EQ("J", Content(b));
}

// Allocate, resize, shrink, copy and move a heap buffer; also run under AddressSanitizer.
TEST(CHeapBuffer, LifeCycle) {
  TQ_TRACE_SCOPE("core_buffer_test::LifeCycle");
  EXPECT_TRUE(CHeapBuffer(0, 0).isNIL());
  CHeapBuffer h(16, 0);
  EXPECT_EQ(16u, h.capacityInBytes());
  EXPECT_EQ(0u, h.countInBytes());
  EXPECT_EQ(tqcore::kBUFFER_HEAP, h.type());
  EXPECT_REPORT_COND((void)h.allocate(16, 0, ___ct, __LINE__), "Unexpected branch detected!", "true");

  tqcore::CBufferWriter(h).append("0123456789abcdef");
  ASSERT_FALSE(h.allocate(32, 0, ___ct, __LINE__).isError());
  EXPECT_EQ(32u, h.capacityInBytes());
  EXPECT_EQ(0u, h.countInBytes());
  tqcore::CBufferWriter(h).nopWrite(16);
  EXPECT_EQ("0123456789abcdef", Content(h));  // old bytes survive the resize

  CHeapBuffer big(100, 0);
  std::string forty(40, 'q');
  tqcore::CBufferWriter(big).append(forty.c_str());
  ASSERT_FALSE(big.shrinkToFit().isError());
  EXPECT_EQ(40u, big.capacityInBytes());
  EXPECT_EQ(40u, big.countInBytes());
  EXPECT_EQ(forty, Content(big));
  ASSERT_FALSE(big.shrinkToFit().isError());  // already tight

  big.setID(9);
  CHeapBuffer deep(big);
  EXPECT_NE(Content(deep).data(), Content(big).data());
  tqcore::CBufferWriter(big).writeBytesAt(0, "Z", 1);
  EXPECT_EQ(forty, Content(deep));
  EXPECT_EQ(9u, deep.id());
  EXPECT_EQ(40u, deep.capacityInBytes());

  CHeapBuffer assigned;
  assigned = deep;
  EXPECT_EQ(forty, Content(assigned));
  assigned = CHeapBuffer();
  EXPECT_TRUE(assigned.isNIL());

  CHeapBuffer moved(std::move(deep));
  EXPECT_TRUE(deep.isNIL());
  EXPECT_EQ(forty, Content(moved));
  h = std::move(moved);
  EXPECT_EQ(forty, Content(h));
  EXPECT_TRUE(moved.isNIL());
  EXPECT_REPORT_COND(h = std::move(h), "Operation not permitted", "this == &oth");

  CHeapBuffer empty(8, 0);
  auto shrink = empty.shrinkToFit();
  ASSERT_TRUE(shrink.isError());
  EXPECT_STREQ("An heap buffer shall not have size 0", shrink.error().messageOnly());
  h.release();
  auto nilShrink = h.shrinkToFit();
  ASSERT_TRUE(nilShrink.isError());
  EXPECT_STREQ("Cannot shrink NIL buffer", nilShrink.error().messageOnly());
}

TEST(CHeapBuffer, Factories) {
  TQ_TRACE_SCOPE("core_buffer_test::Factories");
  CHeapBuffer d = CHeapBuffer::FromData("abc", 3, 0, ___ct, __LINE__);
  EXPECT_EQ("abc", Content(d));
  CHeapBuffer copy = CHeapBuffer::FromBuffer(d, 0, ___ct, __LINE__);
  EXPECT_EQ("abc", Content(copy));
  EXPECT_TRUE(CHeapBuffer::FromBuffer(CBuffer::NIL(), 0, ___ct, __LINE__).isNIL());
  // A valid source without content gives a NIL buffer, no report.
  CHeapBuffer emptySource(8, 0);
  EXPECT_NO_REPORT(EXPECT_TRUE(CHeapBuffer::FromBuffer(emptySource, 0, ___ct, __LINE__).isNIL()));
  EXPECT_REPORT_COND(CHeapBuffer::FromData(nullptr, 3, 0, ___ct, __LINE__), "NULL input pointer", "nullptr == pData");
  EXPECT_REPORT_COND(CHeapBuffer::FromData("a", 0, 0, ___ct, __LINE__), "0-sized buffer", "0 == szSizeInBytes");
  EXPECT_TRUE(CHeapBuffer::Create(0, 0, ___ct, __LINE__).isNIL());
}

}  // namespace
