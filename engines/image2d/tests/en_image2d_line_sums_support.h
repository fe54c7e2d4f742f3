#pragma once
// What the tests of the column and row sums share: the operations' signature, a fixture that
// calls IMAGE2D::SUM_COL_* / SUM_ROW_* by axis and result type, and the elements of a buffer.
#include <cstring>
#include <string>
#include <vector>

#include "en_image2d_reduction_support.h"

namespace en_image2d_test {

using LineSumOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                  const uint64_t&, const bool&, tqcore::CBuffer&, tqcore::CBuffer&, tqcore::CBuffer&);

template <typename R>
const char* SuffixOf() {
  return std::is_same_v<R, float> ? "F32" : std::is_same_v<R, double> ? "F64" : std::is_same_v<R, uint32_t> ? "U32" : "U64";
}

// A heap buffer of n bytes of zero, count 0.
inline tqcore::CHeapBuffer Empty(uint64_t n) {
  return tqcore::CHeapBuffer::Create(n, 0, tqcore::CCoreTrace::Empty(), __LINE__);
}
// The elements held (count / sizeof(R)), or every element of the capacity.
template <typename R>
std::vector<R> Elements(const tqcore::CBuffer& b, bool wholeCapacity = false) {
  const std::vector<uint8_t> bytes = Capacity(b);
  const uint64_t n = (wholeCapacity ? bytes.size() : b.countInBytes()) / sizeof(R);
  std::vector<R> out(n);
  if (n) std::memcpy(out.data(), bytes.data(), n * sizeof(R));
  return out;
}

// The three outputs of one call, in parameter order.
struct SLineOutputs {
  tqcore::CHeapBuffer module, real, imag;
  explicit SLineOutputs(uint64_t bytes) : module(Empty(bytes)), real(Empty(bytes)), imag(Empty(bytes)) {}
  SLineOutputs(uint64_t m, uint64_t r, uint64_t i) : module(Empty(m)), real(Empty(r)), imag(Empty(i)) {}
};

class CLineSums : public CEnImage2D {
 public:
  // IMAGE2D::SUM_<axis>_<suffix of R> on the window.
  template <typename R>
  CExpected<bool> sums(const char* axis, const CImage2D& image, SWin w, bool skip, SLineOutputs& o) {
    const std::string name = std::string("IMAGE2D::SUM_") + axis + "_" + SuffixOf<R>();
    return op<LineSumOp>(name.c_str())(image, w.x0, w.x1, w.y0, w.y1, skip, o.module, o.real, o.imag);
  }
};

}  // namespace en_image2d_test
