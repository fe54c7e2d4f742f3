#include <cstring>

#include "core_buffer_pod_writer.h"
#include "tq_test.h"

namespace {

struct SThree {
  uint64_t a, b, c;
};

TEST(CorePODBufferWriter, WholeValuesOrNothing) {
  unsigned char memory[60] = {};
  tqcore::CBuffer buffer = tqcore::CBuffer::CreateInside(memory, sizeof(memory));
  tqcore::CPODBufferWriter<SThree> writer(buffer);
  EXPECT_EQ(2u, writer.capacityInItems());
  for (uint64_t k = 0; k < 2; ++k) {
    auto exp = writer.write(SThree{k, k + 1, k + 2});
    ASSERT_FALSE(exp.isError());
    EXPECT_EQ(24u, exp.get());
  }
  auto full = writer.write(SThree{7, 7, 7});
  ASSERT_TRUE(full.isError());
  EXPECT_STREQ("Request outside boundaries", full.error().messageOnly());
  EXPECT_EQ(48u, buffer.countInBytes());  // the 12 bytes left stay unwritten
  EXPECT_EQ(2u, writer.countInItems());
  SThree second;
  std::memcpy(&second, memory + 24, sizeof second);
  EXPECT_EQ(1u, second.a);
  EXPECT_EQ(0, memory[48]);
}

TEST(CorePODBufferWriter, NilAndUnboundBuffers) {
  tqcore::CPODBufferWriter<float> unbound;
  auto a = unbound.write(1.0f);
  ASSERT_TRUE(a.isError());
  EXPECT_STREQ("Internal buffer pointer is NULL", a.error().messageOnly());
  tqcore::CBuffer nil = tqcore::CBuffer::NIL();
  tqcore::CPODBufferWriter<float> writer(nil);
  auto b = writer.write(1.0f);
  ASSERT_TRUE(b.isError());
  EXPECT_STREQ("Bound buffer is NIL", b.error().messageOnly());
}

}  // namespace
