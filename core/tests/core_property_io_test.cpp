// Memory forms sized from parameters: the capacity of a list slot comes from a parameter set
// and is outside input, so a block size that does not fit 64 bits is refused.
#include <cstdint>
#include <vector>

#include "core_property_io.h"
#include "tq_test.h"

namespace {

using namespace tqcore;

CProperties Capacity(uint64_t n) {
  CProperties p;
  EXPECT_FALSE(PSet<uint64_t>(p, "maxvecsize", n).isError());
  return p;
}

TEST(PropertyMemoryListCapacity, BlockSizeThatWrapsIsRefused) {
  const CAbstractPropertyMemoryIO* io = CTypes::PropertyMemoryIO(GetTypeIDHelper<std::vector<double>>::GetTypeID());
  ASSERT_NE(nullptr, io);
  const uint64_t largest = (UINT64_MAX - 24) / 8;
  EXPECT_EQ(24 + largest * 8, io->memorysize("k", Capacity(largest)).get());
  for (uint64_t n : {largest + 1, uint64_t(1) << 61, UINT64_MAX}) {
    auto m = io->memorysize("k", Capacity(n));
    ASSERT_TRUE(m.isError()) << n;
    EXPECT_STREQ("Parameter maxvecsize is too large", m.error().messageOnly());
    // The wrapped size of 2^61 doubles is 24: a block of that size is still refused untouched.
    std::vector<unsigned char> block(24, 0xAA);
    auto i = io->initmemory("k", Capacity(n), block.data(), block.size());
    ASSERT_TRUE(i.isError()) << n;
    EXPECT_STREQ("Parameter maxvecsize is too large", i.error().messageOnly());
    EXPECT_EQ(std::vector<unsigned char>(24, 0xAA), block);
  }
  std::vector<unsigned char> block(24 + 3 * 8, 0xAA);
  ASSERT_EQ(block.size(), io->initmemory("k", Capacity(3), block.data(), block.size()).get());
}

}  // namespace
