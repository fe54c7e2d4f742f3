#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

using BinaryFn = tqcore::CExpected<tqacc::CImage2D> (*)(const tqacc::CImage2D&, const tqacc::CImage2D&);

TEST(ImageArithmetic, TwoByTwoTables) {
  const tqacc::CImage2D A = Real32(2, 2, {1, 2, 3, 4});
  const tqacc::CImage2D B = Real32(2, 2, {2, 2, 2, 2});
  struct Case {
    const char* name;
    BinaryFn fn;
    std::vector<float> expected;
  } cases[] = {{"ImageDiv", ImageDiv, {0.5f, 1, 1.5f, 2}},
               {"ImageMul", ImageMul, {2, 4, 6, 8}},
               {"ImageSub", ImageSub, {-1, 0, 1, 2}}};
  for (const auto& c : cases) {
    CConsoleCapture console;
    const tqacc::CImage2D out = ValueOf(c.fn(A, B));
    EXPECT_EQ(tqacc::REAL32, out.info().type);
    EXPECT_EQ(c.expected, Real32Pixels(out)) << c.name;
    EXPECT_EQ(std::string(c.name) + " A=2x2-REAL32 B=2x2-REAL32\n", console.outText);
  }
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), Real32Pixels(A));
}

TEST(ImageArithmetic, DivisionFollowsIeee) {
  CConsoleCapture console;
  const std::vector<float> q = Real32Pixels(ValueOf(ImageDiv(Real32(3, 1, {5, -5, 0}), Real32(3, 1, {0, 0, 0}))));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), q[0]);
  EXPECT_EQ(-std::numeric_limits<float>::infinity(), q[1]);
  EXPECT_TRUE(std::isnan(q[2]));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(Real32Pixels(ValueOf(ImageSub(Real32(1, 1, {nan}), Real32(1, 1, {1}))))[0]));
}

TEST(ImageArithmetic, RefusalsInOrder) {
  const tqacc::CImage2D nil;
  struct Case {
    tqacc::CImage2D a, b;
    const char* error;
    const char* line;
  } cases[] = {
      {nil, nil, "A is NIL", "A=0x0-UNDEF B=0x0-UNDEF"},
      {Real32(1, 1, {1}), nil, "B is NIL", "A=1x1-REAL32 B=0x0-UNDEF"},
      {improctest::NewImage(4, 3, tqacc::REAL32), improctest::NewImage(4, 4, tqacc::REAL32), "A and B must have same size",
       "A=4x3-REAL32 B=4x4-REAL32"},
      {improctest::NewImage(3, 4, tqacc::REAL32), improctest::NewImage(4, 4, tqacc::REAL32), "A and B must have same size",
       "A=3x4-REAL32 B=4x4-REAL32"},
      {improctest::NewImage(2, 2, tqacc::GRAY16), improctest::NewImage(2, 2, tqacc::GRAY16), "A not REAL32",
       "A=2x2-GRAY16 B=2x2-GRAY16"},
      {improctest::NewImage(2, 2, tqacc::REAL32), improctest::NewImage(2, 2, tqacc::GRAY16), "B not REAL32",
       "A=2x2-REAL32 B=2x2-GRAY16"},
  };
  for (BinaryFn fn : {ImageDiv, ImageMul, ImageSub}) {
    for (const auto& c : cases) {
      CConsoleCapture console;
      EXPECT_EQ(c.error, ErrorOf(fn(c.a, c.b)));
      EXPECT_NE(std::string::npos, console.outText.find(c.line)) << console.outText;
    }
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageAccumG16, AddsModulo65536InPlace) {
  tqacc::CImage2D A = Gray16(3, 1, {65535, 100, 0});
  const tqacc::CImage2D alias = A;
  CConsoleCapture console;
  EXPECT_TRUE(ValueOf(ImageAccumG16(A, Gray16(3, 1, {1, 200, 65535}))));
  EXPECT_EQ((std::vector<uint16_t>{0, 300, 65535}), Gray16Pixels(alias));
  EXPECT_EQ("", console.outText);
  // A larger B is accepted: A's part of each of its lines is added.
  EXPECT_TRUE(ValueOf(ImageAccumG16(A, Gray16(4, 2, {1, 1, 1, 9, 9, 9, 9, 9}))));
  EXPECT_EQ((std::vector<uint16_t>{1, 301, 0}), Gray16Pixels(A));
}

TEST(ImageAccumG16, RefusalsLeaveAUnchanged) {
  tqacc::CImage2D A = Gray16(2, 2, {1, 2, 3, 4});
  tqacc::CImage2D readOnly = Gray16(2, 2, {1, 2, 3, 4});
  readOnly.setReadOnly(true);
  tqacc::CImage2D nil;
  const tqacc::CImage2D B = Gray16(2, 2, {1, 1, 1, 1});
  struct Case {
    tqacc::CImage2D* a;
    tqacc::CImage2D b;
    const char* error;
  } cases[] = {
      {&nil, B, "A is NIL"},
      {&A, tqacc::CImage2D(), "B is NIL"},
      {&A, Real32(2, 2, {1, 1, 1, 1}), "GRAY 16 only"},
      {&A, Gray16(2, 1, {1, 1}), "A and B must have same size"},  // half the height
      {&A, Gray16(1, 2, {1, 1}), "A and B must have same size"},  // narrower
      {&readOnly, B, "A is read-only"},
  };
  CConsoleCapture console;
  for (auto& c : cases) EXPECT_EQ(c.error, ErrorOf(ImageAccumG16(*c.a, c.b))) << c.error;
  tqacc::CImage2D real = Real32(2, 2, {1, 1, 1, 1});
  EXPECT_EQ("GRAY 16 only", ErrorOf(ImageAccumG16(real, B)));
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4}), Gray16Pixels(A));
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4}), Gray16Pixels(readOnly));
  EXPECT_EQ("", console.outText);
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace

#include "../src/improc_image_binary.h"

namespace {

// A line whose operand cannot be reached is printed and is the walk's error; the other lines
// are still combined.
TEST(ImageArithmetic, AFailingLineIsTheResult) {
  tqacc::CImage2D target = improctest::Real32(2, 3, {0, 0, 0, 0, 0, 0});
  const tqacc::CImage2D a = improctest::Real32(2, 3, {1, 2, 3, 4, 5, 6});
  const tqacc::CImage2D b = improctest::Real32(2, 2, {10, 20, 30, 40});
  improctest::CConsoleCapture console;
  using tqacc::SPixelF32;
  auto done = tqimproc::detail::CombineLines<SPixelF32, SPixelF32, SPixelF32>(
      target, a, b, [](SPixelF32* o, const SPixelF32* x, const SPixelF32* y, uint64_t w) {
        for (uint64_t i = 0; i < w; ++i) o[i].f4Px = x[i].f4Px + y[i].f4Px;
      });
  ASSERT_TRUE(done.isError());
  EXPECT_STREQ("Y out of range", done.error().messageOnly());
  EXPECT_TRUE(tqtest::RegexMatch(console.outText, "E=L=\\d+,M=.*,E=Y out of range\n")) << console.outText;
  EXPECT_EQ((std::vector<float>{11, 22, 33, 44, 0, 0}), improctest::Real32Pixels(target));
}

}  // namespace
