#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

// The expected padded pixels: the input's w x h values at (ox, oy) of a side x side zero square.
template <typename T>
std::vector<T> Placed(const std::vector<T>& in, uint32_t w, uint32_t h, uint32_t side, uint32_t ox, uint32_t oy) {
  std::vector<T> out(size_t(side) * side, T(0));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) out[size_t(oy + y) * side + ox + x] = in[size_t(y) * w + x];
  return out;
}

std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float(i + 1);
  return v;
}

TEST(ImagePad, CentresOnAZeroSquare) {
  struct Case {
    uint32_t w, h;
    uint64_t pad;
    uint32_t side, ox, oy;
  } cases[] = {
      {3, 5, 0, 5, 1, 0},  // zero columns 0 and 4
      {4, 4, 3, 7, 1, 1},  // odd surplus: the extra column and line on the right and at the bottom
      {5, 2, 0, 5, 0, 1},
      {2, 3, 2, 5, 1, 1},
  };
  for (const auto& c : cases) {
    const std::vector<float> values = Ramp(size_t(c.w) * c.h);
    CConsoleCapture console;
    const tqacc::CImage2D out = ValueOf(ImagePad(Real32(c.w, c.h, values), c.pad));
    ASSERT_EQ(c.side, out.widthInPixel());
    ASSERT_EQ(c.side, out.heightInPixel());
    EXPECT_EQ(tqacc::REAL32, out.info().type);
    EXPECT_EQ(Placed(values, c.w, c.h, c.side, c.ox, c.oy), Real32Pixels(out)) << c.w << "x" << c.h << "+" << c.pad;
  }
  const std::vector<uint16_t> gray{1, 2, 3, 4, 5, 6};
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImagePad(improctest::Gray16(2, 3, gray), 1));
  EXPECT_EQ("ImagePad 2x3-GRAY16 (extra pad 1)\n", console.outText);
  EXPECT_EQ(tqacc::GRAY16, out.info().type);
  EXPECT_EQ(Placed(gray, 2, 3, 4, 1, 0), improctest::Gray16Pixels(out));
}

TEST(ImagePad, SquareWithoutPadIsTheInputItself) {
  tqacc::CImage2D in = Real32(4, 4, Ramp(16));
  CConsoleCapture console;
  const tqacc::CImage2D same = ValueOf(ImagePad(in, 0));
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(in);
  ValueOf(writer.scanlineAt(0, 3))[3].f4Px = -9;
  EXPECT_EQ(-9.0f, Real32Pixels(same)[15]);
}

TEST(ImagePad, Refusals) {
  CConsoleCapture console;
  EXPECT_EQ("Input is NIL", ErrorOf(ImagePad(tqacc::CImage2D(), 0)));
  EXPECT_EQ("Input is NIL", ErrorOf(ImagePad(tqacc::CImage2D(), 2)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(ImagePad(improctest::NewImage(3, 2, tqacc::GRAY8), 0)));
  EXPECT_EQ("Output size out of range", ErrorOf(ImagePad(Real32(2, 1, {1, 2}), uint64_t(UINT32_MAX) - 1)));
  EXPECT_EQ("Output size out of range", ErrorOf(ImagePad(Real32(2, 1, {1, 2}), ~uint64_t(0))));
  EXPECT_TRUE(tqtest::Reports().empty());
  EXPECT_EQ(0u, console.outText.find("ImagePad 0x0-UNDEF (extra pad 0)\n"));
}

}  // namespace
