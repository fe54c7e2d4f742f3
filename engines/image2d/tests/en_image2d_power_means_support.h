#pragma once
// What the tests of the mean powers per column and row share: the operations' signature, a
// fixture that calls them by name, and the values a buffer holds.
#include <cmath>
#include <limits>

#include "en_image2d_reduction_support.h"

namespace en_image2d_test {

using PowerOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                                const bool&, tqcore::CBuffer&);

template <typename R>
const char* SuffixOf() {
  return std::is_same_v<R, float> ? "F32" : std::is_same_v<R, double> ? "F64" : std::is_same_v<R, uint32_t> ? "U32" : "U64";
}

// A buffer of n bytes, every byte 0xAB, count 0.
inline tqcore::CHeapBuffer Fresh(uint64_t n) {
  tqcore::CHeapBuffer b = Buffer(n);
  tqcore::CUnsafeBufferWriter(b).clear();
  return b;
}

// The first n values of type R in the buffer's capacity.
template <typename R>
std::vector<R> ValuesIn(const tqcore::CBuffer& b, uint64_t n) {
  const std::vector<uint8_t> bytes = Capacity(b);
  std::vector<R> out(n);
  std::memcpy(out.data(), bytes.data(), n * sizeof(R));
  return out;
}

class CPowerMeans : public CEnImage2D {
 public:
  // IMAGE2D::MEAN_SUM_<axis>_POW_<suffix of R> over the window into the buffer.
  template <typename R>
  CExpected<bool> mean(const char* axis, const CImage2D& image, SWin w, bool skip, tqcore::CBuffer& out) {
    const std::string name = std::string("IMAGE2D::MEAN_SUM_") + axis + "_POW_" + SuffixOf<R>();
    return op<PowerOp>(name.c_str())(image, w.x0, w.x1, w.y0, w.y1, skip, out);
  }
  // The values of a call into a fresh buffer of room values, n of them read back.
  template <typename R>
  std::vector<R> values(const char* axis, const CImage2D& image, SWin w, bool skip, uint64_t room, uint64_t n) {
    tqcore::CHeapBuffer out = Fresh(room * sizeof(R));
    EXPECT_EQ("", ErrorOf(mean<R>(axis, image, w, skip, out)));
    return ValuesIn<R>(out, n);
  }
};

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();
inline constexpr uint64_t k2p63 = uint64_t{1} << 63;

inline uint64_t BitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}
inline uint32_t BitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

}  // namespace en_image2d_test
