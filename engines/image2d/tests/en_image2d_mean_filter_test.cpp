// The mean filter: window means at (c + 1, r + 1), no-data and non-finite pixels left out,
// window sizes from the property set, and the refusals that leave the output as it was.
#include <cmath>
#include <limits>

#include "core_property_io.h"
#include "en_image2d_mover_support.h"

namespace {

using namespace en_image2d_test;

using MeanFilter = CExpected<bool>(const CImage2D&, const CProperties&, CImage2D&);

class EnImage2DMeanFilter : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_filter = op<MeanFilter>("IMAGE2D::MEAN_FILTER");
  }
  CProperties window(int32_t wx, int32_t wy) {
    CProperties p;
    EXPECT_FALSE(tqcore::PSet<int32_t>(p, "window_size_x", wx).isError());
    EXPECT_FALSE(tqcore::PSet<int32_t>(p, "window_size_y", wy).isError());
    return p;
  }
  std::function<MeanFilter> m_filter;
};

TEST_F(EnImage2DMeanFilter, DefaultWindowAndTheNoDataRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  CProperties noData;
  ASSERT_FALSE(tqcore::PSet<int32_t>(noData, "no_data_value", -9999).isError());
  const CProperties defaults;
  struct SCase {
    const char* name;
    std::vector<float> pixels;
    const CProperties* parameters;
    float centre;  // NaN: a window without a valid pixel
  } const cases[] = {
      {"all 1.0", std::vector<float>(9, 1.0f), &defaults, 1.0f},
      {"all 0.5 truncate to the no-data 0", std::vector<float>(9, 0.5f), &defaults, nan},
      {"-0.9 and 0.9 too", {-0.9f, 0.9f, -0.5f, 0.0f, 0.99f, -0.01f, 0.2f, 0.3f, 0.4f}, &defaults, nan},
      {"non-finite left out", {1, 2, 3, nan, inf, -inf, 4, 5, 6}, &defaults, 3.5f},
      {"-9999.5 out, -9998.9 in", {-9999.5f, -9998.9f, -9999.5f, -9999.5f, -9999.5f, -9999.5f, -9999.5f, -9999.5f, -9999.0f},
       &noData, -9998.9f},
      {"0 counts with -9999", {0, 0, 0, 0, 0, 0, 0, 0, 9}, &noData, 1.0f},
  };
  for (const SCase& c : cases) {
    const CImage2D in = Real32(3, 3, c.pixels);
    CImage2D out = InRAM(3, 3, tqacc::REAL32);
    ASSERT_TRUE(ValueOf(m_filter(in, *c.parameters, out))) << c.name;
    std::vector<float> expected = c.pixels;
    expected[4] = c.centre;
    const std::vector<float> got = FloatsOf(out);
    for (size_t i = 0; i < 9; ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(got[i])) << c.name << " pixel " << i;
      } else {
        EXPECT_EQ(expected[i], got[i]) << c.name << " pixel " << i;
      }
    }
    EXPECT_EQ(Bytes(Real32(3, 3, c.pixels)), Bytes(in)) << c.name;
  }
}

TEST_F(EnImage2DMeanFilter, WindowsAreSummedInOrderAndWrittenBelowRightOfTheirCorner) {
  std::vector<float> pixels(49);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 1.0f + 0.37f * static_cast<float>(i);
  const CImage2D in = Real32(7, 7, pixels);
  CImage2D out = InRAM(7, 7, tqacc::REAL32);
  ASSERT_TRUE(ValueOf(m_filter(in, window(5, 5), out)));
  std::vector<float> expected = pixels;
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c) {
      float sum = 0.0f;  // the float sum in window order
      for (int g = 0; g < 5; ++g)
        for (int j = 0; j < 5; ++j) sum += pixels[(r + g) * 7 + c + j];
      expected[(r + 1) * 7 + c + 1] = sum / 25.0f;
    }
  EXPECT_EQ(expected, FloatsOf(out));
  // A window wider than the image writes nothing and leaves a copy; so does a taller one.
  for (const auto& [wx, wy] : {std::pair{8, 1}, std::pair{2, 9}}) {
    CImage2D copy = InRAM(7, 7, tqacc::REAL32);
    ASSERT_TRUE(ValueOf(m_filter(in, window(wx, wy), copy)));
    EXPECT_EQ(pixels, FloatsOf(copy));
  }
  // A 64-bit float window size is not an int32: the default 3 x 3.
  CProperties asDouble;
  ASSERT_FALSE(tqcore::PSet<double>(asDouble, "window_size_x", 5.0).isError());
  CImage2D three = InRAM(7, 7, tqacc::REAL32), reference = InRAM(7, 7, tqacc::REAL32);
  ASSERT_TRUE(ValueOf(m_filter(in, asDouble, three)));
  ASSERT_TRUE(ValueOf(m_filter(in, CProperties(), reference)));
  EXPECT_EQ(Bytes(reference), Bytes(three));
  EXPECT_NE(Bytes(in), Bytes(three));
}

TEST_F(EnImage2DMeanFilter, TheOutputGetsStorageOfItsOwn) {
  const CImage2D in = Real32(3, 3, std::vector<float>(9, 2.0f));
  CImage2D out = InRAM(5, 4, tqacc::GRAY8);
  const CImage2D former = out;
  Fill(out, std::vector<uint8_t>(20, 7).data());
  ASSERT_TRUE(ValueOf(m_filter(in, CProperties(), out)));
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  EXPECT_EQ(3u, out.widthInPixel());
  EXPECT_EQ(std::vector<float>(9, 2.0f), FloatsOf(out));
  // The image it replaced was cleared first.
  EXPECT_EQ(std::string(20, '\0'), Bytes(former));
}

TEST_F(EnImage2DMeanFilter, AOneWideWindowEndsWithTheWritersRangeError) {
  std::vector<float> pixels = {1, 2, 3, 4, 5, 6};
  CImage2D out = InRAM(3, 2, tqacc::REAL32);
  EXPECT_EQ("X out of range", ErrorOf(m_filter(Real32(3, 2, pixels), window(1, 2), out)));
  // Means of columns 0 and 1 reached columns 1 and 2 of row 1 before column 3 failed.
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 2.5f, 3.5f}), FloatsOf(out));
  CImage2D rows = InRAM(3, 2, tqacc::REAL32);
  EXPECT_EQ("Y out of range", ErrorOf(m_filter(Real32(3, 2, pixels), window(2, 1), rows)));
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1.5f, 2.5f}), FloatsOf(rows));
}

TEST_F(EnImage2DMeanFilter, RefusalsLeaveTheOutputAsItWas) {
  const CImage2D in = Real32(4, 4, std::vector<float>(16, 3.0f));
  CImage2D readOnly = Real32(4, 4, std::vector<float>(16, 9.0f));
  readOnly.setReadOnly(true);
  CImage2D alias = in;
  struct SCase {
    const char* name;
    CImage2D input;
    CProperties parameters;
    CImage2D output;
    const char* error;
  } cases[] = {
      {"GRAY16 input", InRAM(4, 4, tqacc::GRAY16), CProperties(), Real32(4, 4, std::vector<float>(16, 9.0f)),
       "Unsupported pixel type"},
      {"NIL input", CImage2D(), CProperties(), Real32(4, 4, std::vector<float>(16, 9.0f)), "Unsupported pixel type"},
      {"window 0", in, window(0, 3), Real32(4, 4, std::vector<float>(16, 9.0f)), "Invalid window size"},
      {"window -1", in, window(3, -1), Real32(4, 4, std::vector<float>(16, 9.0f)), "Invalid window size"},
      {"300 x 300", in, window(300, 300), Real32(4, 4, std::vector<float>(16, 9.0f)), "Invalid window size"},
      {"read-only", in, CProperties(), readOnly, "Cannot write to read-only image"},
      {"NIL output", in, CProperties(), CImage2D(), "Unsupported pixel type"},
      {"output is the input", in, CProperties(), alias, "Input and output images share pixels"},
  };
  for (SCase& c : cases) {
    const std::string before = c.output.isNIL() ? std::string() : Bytes(c.output);
    EXPECT_EQ(c.error, ErrorOf(m_filter(c.input, c.parameters, c.output))) << c.name;
    EXPECT_EQ(before, c.output.isNIL() ? std::string() : Bytes(c.output)) << c.name;
  }
  // The largest window the counter holds is taken.
  CImage2D big = InRAM(4, 4, tqacc::REAL32);
  EXPECT_TRUE(ValueOf(m_filter(in, window(65535, 1), big)));
  EXPECT_EQ(std::vector<float>(16, 3.0f), FloatsOf(big));
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
