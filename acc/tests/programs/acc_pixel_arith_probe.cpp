// Runs the saturating difference, sum, product and complex product of one integer record
// over pairs read from standard input and writes the results to standard output, for the
// python3 oracle. Input: the pair count n, then per pair the components of a and of b; output:
// per pair the components of a - b, a + b, a * b and the complex product. Every number is a
// little-endian 64-bit signed integer; components are in the record's component order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acc_pixel_diff.h"
#include "acc_pixel_mul_complex.h"
#include "acc_pixel_sum.h"

namespace {

template <typename P>
int Run() {
  using C = tqacc::detail::Components<P>;
  int64_t n = 0;
  if (std::fread(&n, 8, 1, stdin) != 1 || n < 0) return 2;
  std::vector<int64_t> in(static_cast<size_t>(n) * 2 * C::kN);
  if (std::fread(in.data(), 8, in.size(), stdin) != in.size()) return 2;
  std::vector<int64_t> out;
  out.reserve(static_cast<size_t>(n) * 4 * C::kN);
  for (int64_t k = 0; k < n; ++k) {
    P a{}, b{};
    const int64_t* pa = &in[static_cast<size_t>(k) * 2 * C::kN];
    for (int i = 0; i < C::kN; ++i) C::Set(a, i, pa[i]), C::Set(b, i, pa[C::kN + i]);
    for (const P& r : {tqacc::PixelDiff(a, b), tqacc::PixelSum(a, b), tqacc::PixelMul(a, b),
                       tqacc::PixelComplexMul(a, b)})
      for (int i = 0; i < C::kN; ++i) out.push_back(C::Get(r, i));
  }
  return std::fwrite(out.data(), 8, out.size(), stdout) == out.size() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string record = argv[1];
  if (record == "gray8") return Run<tqacc::SPixelGray8>();
  if (record == "gray16") return Run<tqacc::SPixelGray16>();
  if (record == "rgb16") return Run<tqacc::SPixelRGB16>();
  if (record == "rgb24") return Run<tqacc::SPixelRGB24>();
  if (record == "bgr24") return Run<tqacc::SPixelBGR24>();
  if (record == "rgba") return Run<tqacc::SPixelRGBA>();
  if (record == "abgr") return Run<tqacc::SPixelABGR>();
  if (record == "cpxi16") return Run<tqacc::SPixelComplexI16>();
  if (record == "cpxu16") return Run<tqacc::SPixelComplexU16>();
  if (record == "cpxi32") return Run<tqacc::SPixelComplexI32>();
  if (record == "cpxu32") return Run<tqacc::SPixelComplexU32>();
  return 1;
}
