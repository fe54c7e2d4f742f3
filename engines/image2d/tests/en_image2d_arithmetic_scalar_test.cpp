// The scalar arithmetic: sum (plain and mosaic, REAL32 and REAL64), multiplication and
// subtraction per pixel type; limits, non-finite pixels, NIL outputs and refusals.
#include <cmath>
#include <limits>

#include "en_image2d_arithmetic_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexF32;
using tqacc::SPixelComplexF64;
using tqacc::SPixelComplexI16;
using tqacc::SPixelComplexU32;
using tqacc::SPixelF32;
using tqacc::SPixelF64;
using tqacc::SPixelGray8;
using tqacc::SPixelRGB16;
using tqacc::SPixelRGBA;

constexpr float kMax = 3.4028235e38f;
constexpr float kInf = std::numeric_limits<float>::infinity();

class EnImage2DArithmeticScalar : public CEnImage2D {
 protected:
  template <typename P>
  std::function<Scalar<P>> scalar(const std::string& family, const char* type) {
    return op<Scalar<P>>(("IMAGE2D::SCALAR_" + family + "_" + type).c_str());
  }
};

template <typename P, typename E>
P Cpx(E re, E im) {
  P p{};
  p.vPx.m_v[0] = re, p.vPx.m_v[1] = im;
  return p;
}
SPixelRGB16 Rgb16(int r, int g, int b) {
  SPixelRGB16 p{};
  p.u2R = r, p.u2G = g, p.u2B = b;
  return p;
}

TEST_F(EnImage2DArithmeticScalar, SumCreatesANilOutputOnlyInItsRealForm) {
  const CImage2D in = Row<SPixelF32>({{1.5f}, {3e38f}, {-2.0f}});
  CImage2D out;
  ASSERT_TRUE(ValueOf(scalar<SPixelF32>("SUM", "REAL32")(in, out, {3e38f})));
  ASSERT_FALSE(out.isNIL());
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  EXPECT_EQ((std::vector<float>{3e38f + 1.5f, kMax, 3e38f - 2.0f}), Floats(out));

  CImage2D nil;
  const CImage2D in64 = Row<SPixelF64>({{1.0}});
  EXPECT_EQ("Error, the input and output images must have the same width dimension.",
            ErrorOf(scalar<SPixelF64>("SUM", "REAL64")(in64, nil, {1.0})));
  EXPECT_TRUE(nil.isNIL());
  EXPECT_EQ("Not a REAL32 image", ErrorOf(scalar<SPixelF32>("SUM", "REAL32")(in64, nil, {1.0f})));
  EXPECT_TRUE(nil.isNIL());
  CImage2D f32 = Row<SPixelF32>({{0}, {0}});
  EXPECT_EQ("Not a REAL64 image", ErrorOf(scalar<SPixelF64>("SUM", "REAL64_MOS")(f32, f32, {1.0})));
  EXPECT_EQ("Not a REAL32 image", ErrorOf(scalar<SPixelF32>("SUM", "REAL32_MOS")(
                                      Row<SPixelF64>({{1.0}}), *std::make_unique<CImage2D>(Row<SPixelF64>({{1.0}})),
                                      {1.0f})));
}

TEST_F(EnImage2DArithmeticScalar, SumNonFinitePixelsAndConstants) {
  const CImage2D in = Row<SPixelF32>({{1.0f}, {std::nanf("")}, {-kInf}});
  for (const char* form : {"REAL32", "REAL32_MOS"}) {
    const bool mosaic = std::string(form).size() > 6;
    CImage2D out = Row<SPixelF32>({{7}, {7}, {7}});
    const auto lines = DebugLines("ERROR nan or Inf.", [&] {
      ASSERT_TRUE(ValueOf(scalar<SPixelF32>("SUM", form)(in, out, {2.0f})));
    });
    const std::vector<float> v = Floats(out);
    EXPECT_EQ(3.0f, v[0]);
    if (mosaic) {
      EXPECT_TRUE(std::isnan(v[1]));
      EXPECT_EQ(-kInf, v[2]);
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(7.0f, v[1]);
      EXPECT_EQ(7.0f, v[2]);
      EXPECT_EQ((std::vector<std::string>{"ERROR nan or Inf.", "ERROR nan or Inf."}), lines);
    }
  }
  CImage2D out64 = Row<SPixelF64>({{0}, {0}});
  ASSERT_TRUE(ValueOf(scalar<SPixelF64>("SUM", "REAL64")(Row<SPixelF64>({{1}, {-5}}), out64, {std::nan("")})));
  for (const auto& p : PixelsOf<SPixelF64>(out64)) EXPECT_TRUE(std::isnan(p.f8Px));
}

TEST_F(EnImage2DArithmeticScalar, MultiplicationLimitsEachComponent) {
  CImage2D g8 = Row<SPixelGray8>({{200}, {15}, {16}, {9}});
  ASSERT_TRUE(ValueOf(scalar<SPixelGray8>("MULTIPLICATION", "GRAY8")(g8, g8, {2})));
  ASSERT_TRUE(ValueOf(scalar<SPixelGray8>("MULTIPLICATION", "GRAY8")(Row<SPixelGray8>({{15}, {16}}), g8 = Row<SPixelGray8>({{0}, {0}}), {17})));
  EXPECT_EQ(255, PixelsOf<SPixelGray8>(g8)[0].btPx);
  EXPECT_EQ(255, PixelsOf<SPixelGray8>(g8)[1].btPx);
  CImage2D sq = Row<SPixelGray8>({{16}, {200}});
  ASSERT_TRUE(ValueOf(scalar<SPixelGray8>("MULTIPLICATION", "GRAY8")(sq, sq, {16})));
  EXPECT_EQ(255, PixelsOf<SPixelGray8>(sq)[0].btPx);

  CImage2D c32 = Row({Cpx<SPixelComplexF32>(1.0f, 2.0f)});
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexF32>("MULTIPLICATION", "CPXF32")(c32, c32, Cpx<SPixelComplexF32>(3.0f, 4.0f))));
  EXPECT_EQ(3.0f, PixelsOf<SPixelComplexF32>(c32)[0].vPx.m_v[0]);
  EXPECT_EQ(8.0f, PixelsOf<SPixelComplexF32>(c32)[0].vPx.m_v[1]);

  using I16 = int16_t;
  CImage2D ci = Row({Cpx<SPixelComplexI16, I16>(100, -100), Cpx<SPixelComplexI16, I16>(-32768, 5)});
  CImage2D ci2 = Row({Cpx<SPixelComplexI16, I16>(-32768, 5)});
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexI16>("MULTIPLICATION", "CPXI16")(ci, ci, Cpx<SPixelComplexI16, I16>(400, 400))));
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexI16>("MULTIPLICATION", "CPXI16")(ci2, ci2, Cpx<SPixelComplexI16, I16>(1, 1))));
  EXPECT_EQ(32767, PixelsOf<SPixelComplexI16>(ci)[0].vPx.m_v[0]);
  EXPECT_EQ(-32767, PixelsOf<SPixelComplexI16>(ci)[0].vPx.m_v[1]);
  EXPECT_EQ(-32767, PixelsOf<SPixelComplexI16>(ci2)[0].vPx.m_v[0]);
  EXPECT_EQ(5, PixelsOf<SPixelComplexI16>(ci2)[0].vPx.m_v[1]);

  const auto mulF = scalar<SPixelF32>("MULTIPLICATION", "REAL32");
  CImage2D f = Row<SPixelF32>({{1e30f}, {-1e30f}});
  ASSERT_TRUE(ValueOf(mulF(f, f, {1e10f})));
  EXPECT_EQ((std::vector<float>{kMax, -kMax}), Floats(f));
  CImage2D g = Row<SPixelF32>({{2.0f}, {-2.0f}, {0.0f}});
  ASSERT_TRUE(ValueOf(mulF(g, g, {kInf})));
  const std::vector<float> v = Floats(g);
  EXPECT_EQ(kMax, v[0]);
  EXPECT_EQ(-kMax, v[1]);
  EXPECT_TRUE(std::isnan(v[2]));

  CImage2D rgb16 = Row({Rgb16(20, 3, 7)});
  ASSERT_TRUE(ValueOf(scalar<SPixelRGB16>("MULTIPLICATION", "RGB16")(rgb16, rgb16, Rgb16(2, 1, 1))));
  EXPECT_EQ(8, PixelsOf<SPixelRGB16>(rgb16)[0].u2R);
  SPixelRGBA px{}, factor{};
  px.px.com = {};
  px.px.com.btR = 100, px.px.com.btG = 200, px.px.com.btA = 77;
  for (uint8_t alpha : {1, 0}) {
    CImage2D rgba = Row({px});
    factor.px.com.btR = factor.px.com.btG = factor.px.com.btB = 2, factor.px.com.btA = alpha;
    ASSERT_TRUE(ValueOf(scalar<SPixelRGBA>("MULTIPLICATION", "RGBA")(rgba, rgba, factor)));
    const auto c = PixelsOf<SPixelRGBA>(rgba)[0].px.com;
    EXPECT_EQ(200, c.btR);
    EXPECT_EQ(255, c.btG);
    EXPECT_EQ(alpha ? 77 : 0, c.btA);
  }
}

TEST_F(EnImage2DArithmeticScalar, SubtractionLimitsEachComponentAndSkipsNonFinitePixels) {
  CImage2D rgb16 = Row({Rgb16(20, 10, 40)});
  ASSERT_TRUE(ValueOf(scalar<SPixelRGB16>("SUBTRACTION", "RGB16")(rgb16, rgb16, Rgb16(5, 15, 50))));
  const SPixelRGB16 r = PixelsOf<SPixelRGB16>(rgb16)[0];
  EXPECT_EQ((std::vector<int>{15, 0, 0}), (std::vector<int>{r.u2R, r.u2G, r.u2B}));

  using I16 = int16_t;
  CImage2D ci = Row({Cpx<SPixelComplexI16, I16>(-32768, 5), Cpx<SPixelComplexI16, I16>(-30000, 100)});
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexI16>("SUBTRACTION", "CPXI16")(ci, ci, Cpx<SPixelComplexI16, I16>(0, 0))));
  EXPECT_EQ(-32768, PixelsOf<SPixelComplexI16>(ci)[0].vPx.m_v[0]);
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexI16>("SUBTRACTION", "CPXI16")(ci, ci, Cpx<SPixelComplexI16, I16>(10000, -50))));
  EXPECT_EQ(-32767, PixelsOf<SPixelComplexI16>(ci)[1].vPx.m_v[0]);
  EXPECT_EQ(150, PixelsOf<SPixelComplexI16>(ci)[1].vPx.m_v[1]);

  CImage2D cu = Row({Cpx<SPixelComplexU32, uint32_t>(7, 2)});
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexU32>("SUBTRACTION", "CPXU32")(cu, cu, Cpx<SPixelComplexU32, uint32_t>(3, 9))));
  EXPECT_EQ(4u, PixelsOf<SPixelComplexU32>(cu)[0].vPx.m_v[0]);
  EXPECT_EQ(0u, PixelsOf<SPixelComplexU32>(cu)[0].vPx.m_v[1]);

  const double inf = std::numeric_limits<double>::infinity();
  const CImage2D c64 = Row({Cpx<SPixelComplexF64>(5.0, inf), Cpx<SPixelComplexF64>(5.0, 1.0)});
  CImage2D out = Row({Cpx<SPixelComplexF64>(-1.0, -1.0), Cpx<SPixelComplexF64>(-1.0, -1.0)});
  ASSERT_TRUE(ValueOf(scalar<SPixelComplexF64>("SUBTRACTION", "CPXF64")(c64, out, Cpx<SPixelComplexF64>(1.0, 1.0))));
  const auto o = PixelsOf<SPixelComplexF64>(out);
  EXPECT_EQ(-1.0, o[0].vPx.m_v[0]);
  EXPECT_EQ(-1.0, o[0].vPx.m_v[1]);
  EXPECT_EQ(4.0, o[1].vPx.m_v[0]);
  EXPECT_EQ(0.0, o[1].vPx.m_v[1]);
}

TEST_F(EnImage2DArithmeticScalar, RefusalsTouchNoPixel) {
  CImage2D f32 = Row<SPixelF32>({{1}, {2}});
  CImage2D f32b = Row<SPixelF32>({{5}, {6}});
  const auto mul64 = scalar<SPixelF64>("MULTIPLICATION", "REAL64");
  EXPECT_EQ("Unsupported pixel type", ErrorOf(mul64(f32, f32b, {2.0})));
  EXPECT_EQ("Unsupported pixel type",
            ErrorOf(scalar<SPixelF64>("SUBTRACTION", "REAL64")(f32, f32b, {2.0})));
  EXPECT_EQ((std::vector<float>{5, 6}), Floats(f32b));
  CImage2D nil1, nil2;
  for (const char* family : {"MULTIPLICATION", "SUBTRACTION"})
    EXPECT_EQ("Cannot write to read-only image", ErrorOf(scalar<SPixelF64>(family, "REAL64")(nil1, nil2, {2.0})));
  EXPECT_EQ("Cannot write to read-only image", ErrorOf(scalar<SPixelF64>("SUM", "REAL64_MOS")(nil1, nil2, {2.0})));
  f32b.setReadOnly(true);
  EXPECT_EQ("Cannot write to read-only image",
            ErrorOf(scalar<SPixelF32>("MULTIPLICATION", "REAL32")(f32, f32b, {2.0f})));
  f32b.setReadOnly(false);
  EXPECT_EQ((std::vector<float>{5, 6}), Floats(f32b));
  EXPECT_EQ("Error, the input and output images must have the same width dimension.",
            ErrorOf(mul64(nil1, f32b, {2.0})));
  EXPECT_EQ("Error, the input and output images must have the same height dimension.",
            ErrorOf(mul64(InRAM(100, 50, tqacc::REAL64), *std::make_unique<CImage2D>(InRAM(100, 51, tqacc::REAL64)), {1.0})));
  EXPECT_EQ("Error, the input and output images must have the same pixel type.",
            ErrorOf(scalar<SPixelGray8>("SUBTRACTION", "GRAY8")(InRAM(4, 4, tqacc::GRAY8),
                                                                 *std::make_unique<CImage2D>(InRAM(4, 4, tqacc::GRAY16)), {1})));
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
