#pragma once
// What the tests of the means and deviations share: the operations' signatures, buffers with a
// given capacity and content count, and the three values of a result type read back.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "en_image2d_reduction_support.h"

namespace en_image2d_test {

using tqacc::SPixelComplexF32;
using tqacc::SPixelComplexI16;
using tqacc::SPixelF32;
using tqacc::SPixelF64;
using tqacc::SPixelGray8;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t k2p63 = 9223372036854775808ull;

using MeanOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                               const bool&, tqcore::CBuffer&);
using MosaicOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                 const uint64_t&, const bool&, const bool&, tqcore::CBuffer&);
using StdMeanOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                  const uint64_t&, const bool&, tqcore::CBuffer&, tqcore::CBuffer&);
using StdOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                              const bool&, const tqcore::CBuffer&, tqcore::CBuffer&);

template <typename R>
const char* SuffixOf() {
  if constexpr (std::is_same_v<R, float>) return "F32";
  else if constexpr (std::is_same_v<R, double>) return "F64";
  else if constexpr (std::is_same_v<R, unsigned int>) return "U32";
  else return "U64";
}

// A heap buffer of `capacity` bytes, every byte 0xAB, with content count `count`.
inline tqcore::CHeapBuffer Holding(uint64_t capacity, uint64_t count) {
  tqcore::CHeapBuffer b = Buffer(capacity);
  tqcore::CUnsafeBufferWriter w(b);
  w.clear();
  if (count > 0) w.nopWrite(count);
  return b;
}

// Three values of R at byte `offset` of the buffer's capacity.
template <typename R>
std::vector<R> Triple(const tqcore::CBuffer& b, uint64_t offset = 0) {
  const std::vector<uint8_t> bytes = Capacity(b);
  std::vector<R> out(3);
  std::memcpy(out.data(), bytes.data() + offset, 3 * sizeof(R));
  return out;
}

// A buffer holding the three values as its content.
template <typename R>
tqcore::CHeapBuffer BufferOf(std::vector<R> values) {
  tqcore::CHeapBuffer b = Buffer(values.size() * sizeof(R));
  tqcore::CUnsafeBufferWriter w(b);
  std::memcpy(w.unsafeBytePtrAt(0), values.data(), values.size() * sizeof(R));
  return b;
}

// NaN compares equal to NaN here.
template <typename R>
void ExpectTriple(const std::vector<R>& expected, const std::vector<R>& got) {
  ASSERT_EQ(3u, got.size());
  for (int k = 0; k < 3; ++k) {
    if constexpr (std::is_floating_point_v<R>) {
      if (std::isnan(expected[k])) {
        EXPECT_TRUE(std::isnan(got[k])) << k << ": " << got[k];
        continue;
      }
    }
    EXPECT_EQ(expected[k], got[k]) << k;
  }
}

}  // namespace en_image2d_test
