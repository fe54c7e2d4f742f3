// The two-image arithmetic: difference (whole and mosaic), quotient, product and sum; their
// limits, non-finite rules, regions, in-place calls and refusals.
#include <cmath>
#include <limits>

#include "en_image2d_arithmetic_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexI16;
using tqacc::SPixelF32;
using tqacc::SPixelGray16;
using tqacc::SPixelGray8;
using tqacc::SPixelRGBA;

constexpr float kMax = 3.4028235e38f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint64_t kFAR = 1000000000;

class EnImage2DArithmeticImages : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_diff = op<Diff2>("IMAGE2D::DIFF_2IMAGES");
    m_mos = op<Region2>("IMAGE2D::DIFF_2IMAGES_MOS");
    m_div = op<Region2>("IMAGE2D::DIV_2IMAGES");
    m_prod = op<Region2>("IMAGE2D::PROD_2IMAGES");
    m_sum = op<Region2>("IMAGE2D::SUM_2IMAGES");
  }
  // The whole image of a region operation.
  CExpected<bool> all(const std::function<Region2>& fn, const CImage2D& a, const CImage2D& b, CImage2D& out) {
    return fn(a, b, out, 0, kFAR, 0, kFAR);
  }
  std::function<Diff2> m_diff;
  std::function<Region2> m_mos, m_div, m_prod, m_sum;
};

SPixelRGBA Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  SPixelRGBA p{};
  p.px.com.btR = r, p.px.com.btG = g, p.px.com.btB = b, p.px.com.btA = a;
  return p;
}

TEST_F(EnImage2DArithmeticImages, DifferenceLimitsEveryComponent) {
  CImage2D g8 = Row<SPixelGray8>({{0}, {0}});
  ASSERT_TRUE(ValueOf(m_diff(Row<SPixelGray8>({{200}, {50}}), Row<SPixelGray8>({{50}, {200}}), g8)));
  EXPECT_EQ(150, PixelsOf<SPixelGray8>(g8)[0].btPx);
  EXPECT_EQ(0, PixelsOf<SPixelGray8>(g8)[1].btPx);

  CImage2D rgba = Row<SPixelRGBA>({Rgba(0, 0, 0, 0)});
  ASSERT_TRUE(ValueOf(m_diff(Row({Rgba(10, 200, 30, 255)}), Row({Rgba(20, 100, 30, 0)}), rgba)));
  const auto c = PixelsOf<SPixelRGBA>(rgba)[0].px.com;
  EXPECT_EQ((std::vector<int>{0, 100, 0, 255}), (std::vector<int>{c.btR, c.btG, c.btB, c.btA}));

  SPixelComplexI16 a1{}, a2{}, b1{}, b2{};
  a1.vPx.m_v[0] = -30000, b1.vPx.m_v[0] = 10000, a2.vPx.m_v[0] = 30000, b2.vPx.m_v[0] = -10000;
  CImage2D ci = Row<SPixelComplexI16>({{}, {}});
  ASSERT_TRUE(ValueOf(m_diff(Row({a1, a2}), Row({b1, b2}), ci)));
  EXPECT_EQ(-32767, PixelsOf<SPixelComplexI16>(ci)[0].vPx.m_v[0]);
  EXPECT_EQ(32767, PixelsOf<SPixelComplexI16>(ci)[1].vPx.m_v[0]);

  CImage2D f = Row<SPixelF32>({{0}, {0}});
  ASSERT_TRUE(ValueOf(m_diff(Row<SPixelF32>({{-3e38f}, {3e38f}}), Row<SPixelF32>({{3e38f}, {-3e38f}}), f)));
  EXPECT_EQ((std::vector<float>{-kMax, kMax}), Floats(f));
}

TEST_F(EnImage2DArithmeticImages, NonFinitePixelsFollowEachOperationsRule) {
  const CImage2D a = Row<SPixelF32>({{1.0f}, {std::nanf("")}, {6.0f}, {kInf}});
  const CImage2D b = Row<SPixelF32>({{4.0f}, {2.0f}, {std::nanf("")}, {2.0f}});
  struct SCase {
    const char* name;
    std::function<CExpected<bool>(CImage2D&)> call;
    float first;
    bool copiesA;
  } const cases[] = {
      {"diff", [&](CImage2D& o) { return m_diff(a, b, o); }, -3.0f, false},
      {"div", [&](CImage2D& o) { return all(m_div, a, b, o); }, 0.25f, true},
      {"prod", [&](CImage2D& o) { return all(m_prod, a, b, o); }, 4.0f, false},
      {"sum", [&](CImage2D& o) { return all(m_sum, a, b, o); }, 5.0f, false},
  };
  for (const auto& c : cases) {
    CImage2D out = Row<SPixelF32>({{7}, {7}, {7}, {7}});
    ASSERT_TRUE(ValueOf(c.call(out))) << c.name;
    const std::vector<float> v = Floats(out);
    EXPECT_EQ(c.first, v[0]) << c.name;
    if (c.copiesA) {
      EXPECT_TRUE(std::isnan(v[1])) << c.name;
      EXPECT_EQ(6.0f, v[2]) << c.name;
      EXPECT_EQ(kInf, v[3]) << c.name;
    } else {
      EXPECT_EQ((std::vector<float>{7, 7, 7}), std::vector<float>(v.begin() + 1, v.end())) << c.name;
    }
  }
}

TEST_F(EnImage2DArithmeticImages, QuotientProductAndSumOfEachType) {
  CImage2D g8 = Row<SPixelGray8>({{0}, {0}, {0}, {0}});
  const CImage2D a8 = Row<SPixelGray8>({{200}, {7}, {9}, {0}}), b8 = Row<SPixelGray8>({{100}, {2}, {0}, {0}});
  ASSERT_TRUE(ValueOf(all(m_sum, a8, b8, g8)));
  EXPECT_EQ(255, PixelsOf<SPixelGray8>(g8)[0].btPx);
  ASSERT_TRUE(ValueOf(all(m_div, a8, b8, g8)));
  const auto q = PixelsOf<SPixelGray8>(g8);
  EXPECT_EQ((std::vector<int>{2, 3, 255, 0}), (std::vector<int>{q[0].btPx, q[1].btPx, q[2].btPx, q[3].btPx}));

  CImage2D g16 = Row<SPixelGray16>({{0}});
  ASSERT_TRUE(ValueOf(all(m_prod, Row<SPixelGray16>({{300}}), Row<SPixelGray16>({{300}}), g16)));
  EXPECT_EQ(65535, PixelsOf<SPixelGray16>(g16)[0].u2Px);

  CImage2D f = Row<SPixelF32>({{0}, {0}, {0}});
  ASSERT_TRUE(ValueOf(all(m_div, Row<SPixelF32>({{1}, {0}, {-2}}), Row<SPixelF32>({{0}, {0}, {0}}), f)));
  const std::vector<float> v = Floats(f);
  EXPECT_EQ(kInf, v[0]);
  EXPECT_TRUE(std::isnan(v[1]));
  EXPECT_EQ(-kInf, v[2]);
  ASSERT_TRUE(ValueOf(all(m_sum, Row<SPixelF32>({{3e38f}}), Row<SPixelF32>({{3e38f}}), f = Row<SPixelF32>({{0}}))));
  EXPECT_EQ(kMax, Floats(f)[0]);
}

TEST_F(EnImage2DArithmeticImages, MosaicDifferenceTreatsZeroAsMissingAndLogsNonFinitePixels) {
  const CImage2D a = Row<SPixelF32>({{7.5f}, {5.0f}, {0.0f}, {kInf}});
  const CImage2D b = Row<SPixelF32>({{2.5f}, {0.0f}, {5.0f}, {1.0f}});
  CImage2D out = Row<SPixelF32>({{9}, {9}, {9}, {9}});
  const auto lines = DebugLines("Read nan or Inf value", [&] { ASSERT_TRUE(ValueOf(all(m_mos, a, b, out))); });
  EXPECT_EQ((std::vector<float>{5, 0, 0, 9}), Floats(out));
  EXPECT_EQ((std::vector<std::string>{"Read nan or Inf value"}), lines);
}

TEST_F(EnImage2DArithmeticImages, RegionsAreClampedValueByValue) {
  const uint32_t w = 100, h = 50;
  const CImage2D a = ImageOf(w, h, std::vector<SPixelF32>(w * h, {3.0f}));
  const CImage2D b = ImageOf(w, h, std::vector<SPixelF32>(w * h, {1.0f}));
  struct SCase {
    uint64_t c0, c1, r0, r1;
    uint64_t written;
  } const cases[] = {{0, kFAR, 0, kFAR, w * h}, {150, 200, 0, kFAR, h}, {5, 4, 0, kFAR, 0},
                     {0, kFAR, 9, 8, 0},        {10, 19, 3, 4, 20}};
  for (const auto& c : cases) {
    for (const auto* fn : {&m_mos, &m_sum}) {
      CImage2D out = ImageOf(w, h, std::vector<SPixelF32>(w * h, {-1.0f}));
      ASSERT_TRUE(ValueOf((*fn)(a, b, out, c.c0, c.c1, c.r0, c.r1)));
      uint64_t written = 0;
      const std::vector<float> v = Floats(out);
      for (uint64_t i = 0; i < v.size(); ++i) {
        if (v[i] == -1.0f) continue;
        ++written;
        const uint64_t x = i % w, y = i / w;
        EXPECT_TRUE(x >= std::min<uint64_t>(c.c0, w - 1) && y >= std::min<uint64_t>(c.r0, h - 1)) << x << "," << y;
      }
      EXPECT_EQ(c.written, written) << c.c0 << " " << c.c1 << " " << c.r0 << " " << c.r1;
    }
  }
  // The region of 150..200 is exactly the last column.
  CImage2D out = ImageOf(w, h, std::vector<SPixelF32>(w * h, {-1.0f}));
  ASSERT_TRUE(ValueOf(m_mos(a, b, out, 150, 200, 0, kFAR)));
  EXPECT_EQ(2.0f, Floats(out)[w - 1]);
  EXPECT_EQ(-1.0f, Floats(out)[w - 2]);
}

TEST_F(EnImage2DArithmeticImages, InPlaceAndSubImages) {
  CImage2D a = Row<SPixelF32>({{6}, {8}, {10}});
  const CImage2D b = Row<SPixelF32>({{1}, {2}, {3}});
  ASSERT_TRUE(ValueOf(m_diff(a, b, a)));
  EXPECT_EQ((std::vector<float>{5, 6, 7}), Floats(a));
  ASSERT_TRUE(ValueOf(all(m_prod, a, b, a)));
  EXPECT_EQ((std::vector<float>{5, 12, 21}), Floats(a));
  // A window works at its own corner; the parent's other pixels stay.
  CImage2D parent = ImageOf(4, 3, std::vector<SPixelF32>(12, {1.0f}));
  CImage2D window = ValueOf(parent.subImage(1, 1, 2, 2));
  ASSERT_TRUE(ValueOf(all(m_sum, window, window, window)));
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2, 1}), Floats(parent));
}

TEST_F(EnImage2DArithmeticImages, RefusalsLeaveTheOutputUntouched) {
  const CImage2D g8 = InRAM(100, 50, tqacc::GRAY8);
  const CImage2D g8Tall = InRAM(100, 51, tqacc::GRAY8);
  const CImage2D f32 = InRAM(100, 50, tqacc::REAL32);
  CImage2D out = InRAM(100, 50, tqacc::GRAY8);
  CImage2D nil;
  EXPECT_EQ("Unsupported pixel type.", ErrorOf(m_diff(nil, g8, out)));
  EXPECT_EQ("Pixel type not supported.", ErrorOf(all(m_mos, nil, g8, out)));
  EXPECT_EQ("InImg2 is NIL", ErrorOf(m_diff(g8, nil, out)));
  EXPECT_EQ("outImg is NIL", ErrorOf(all(m_mos, g8, g8, nil)));
  EXPECT_EQ("Input images must have the same dimensions.", ErrorOf(m_diff(g8, g8Tall, out)));
  EXPECT_EQ("Input images must have the same dimensions.", ErrorOf(all(m_div, g8, nil, out)));
  EXPECT_EQ("Input and output images must have the same dimensions.", ErrorOf(all(m_sum, g8, g8, nil)));
  EXPECT_EQ("Input images must have the same pixel type.", ErrorOf(m_diff(g8, f32, out)));
  EXPECT_EQ("Input images must have the same pixel type.", ErrorOf(all(m_mos, g8, f32, out)));
  EXPECT_EQ("Input and output images must have the same pixel type.", ErrorOf(all(m_prod, f32, f32, out)));
  EXPECT_EQ("Pixel type not supported.", ErrorOf(all(m_mos, InRAM(2, 2, tqacc::GRAY16), g8, out)));
  EXPECT_EQ("Unsupported pixel type.", ErrorOf(m_diff(InRAM(2, 2, tqacc::RGBF32), g8, out)));

  CImage2D cpx = Row<tqacc::SPixelComplexF32>({{}});
  const std::string before = Bytes(cpx);
  for (const auto* fn : {&m_div, &m_prod, &m_sum})
    EXPECT_EQ("Pixel type not supported.", ErrorOf(all(*fn, cpx, cpx, cpx)));
  EXPECT_EQ(before, Bytes(cpx));

  CImage2D locked = Row<SPixelF32>({{7}});
  locked.setReadOnly(true);
  const CImage2D one = Row<SPixelF32>({{1}});
  EXPECT_EQ("Cannot write to read-only image", ErrorOf(m_diff(one, one, locked)));
  EXPECT_EQ("Cannot write to read-only image", ErrorOf(all(m_sum, one, one, locked)));
  locked.setReadOnly(false);
  EXPECT_EQ((std::vector<float>{7}), Floats(locked));
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
