// The flips and the horizontal append: mirrored rows and columns, whole pixels of every type
// they take, NaN bits, and the checks with their messages.
#include <cmath>
#include <cstring>

#include "en_image2d_mover_support.h"

namespace {

using namespace en_image2d_test;

class EnImage2DFlipAppend : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_lr = op<Flip>("IMAGE2D::FLIP_LR");
    m_ud = op<Flip>("IMAGE2D::FLIP_UD");
    m_append = op<Append>("IMAGE2D::HAPPEND_MATRICES");
  }
  std::function<Flip> m_lr, m_ud;
  std::function<Append> m_append;
};

// The pixel (x, y) of packed bytes of pixel size s and width w.
std::string PixelAt(const std::string& bytes, uint64_t w, uint64_t s, uint64_t x, uint64_t y) {
  return bytes.substr((y * w + x) * s, s);
}

TEST_F(EnImage2DFlipAppend, GrayRowsAndColumnsAreMirrored) {
  const CImage2D in = Gray8(3, 2, {1, 2, 3, 4, 5, 6});
  CImage2D lr = InRAM(3, 2, tqacc::GRAY8), ud = InRAM(3, 2, tqacc::GRAY8);
  EXPECT_EQ(6u, ValueOf(m_lr(in, lr)));
  EXPECT_EQ(6u, ValueOf(m_ud(in, ud)));
  EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 6, 5, 4}), Gray8Of(lr));
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 1, 2, 3}), Gray8Of(ud));
  CImage2D one = InRAM(1, 1, tqacc::GRAY8);
  EXPECT_EQ(1u, ValueOf(m_lr(Gray8(1, 1, {42}), one)));
  EXPECT_EQ((std::vector<uint8_t>{42}), Gray8Of(one));
}

TEST_F(EnImage2DFlipAppend, EachAcceptedTypeMovesWholePixelsAndTwiceRestores) {
  struct SCase {
    tqacc::PixelType type;
    bool leftRight;
  } const cases[] = {{tqacc::GRAY8, true},  {tqacc::GRAY16, true}, {tqacc::RGB24, true},  {tqacc::BGR24, true},
                     {tqacc::GRAY8, false}, {tqacc::GRAY16, false}, {tqacc::RGB24, false}, {tqacc::BGR24, false},
                     {tqacc::REAL32, false}, {tqacc::REAL64, false}};
  uint32_t seed = 40;
  for (const SCase& c : cases) {
    const uint32_t w = 5, h = 4;
    const CImage2D in = RandomImage(w, h, c.type, seed++);
    CImage2D once = InRAM(w, h, c.type), twice = InRAM(w, h, c.type);
    const auto& flip = c.leftRight ? m_lr : m_ud;
    EXPECT_EQ(20u, ValueOf(flip(in, once))) << tqacc::PixelTypeToString(c.type);
    EXPECT_EQ(20u, ValueOf(flip(once, twice)));
    const std::string src = Bytes(in), dst = Bytes(once);
    const uint64_t s = in.depthInBytes();
    for (uint64_t y = 0; y < h; ++y)
      for (uint64_t x = 0; x < w; ++x)
        ASSERT_EQ(c.leftRight ? PixelAt(src, w, s, w - 1 - x, y) : PixelAt(src, w, s, x, h - 1 - y),
                  PixelAt(dst, w, s, x, y))
            << tqacc::PixelTypeToString(c.type) << " " << x << "," << y;
    EXPECT_EQ(src, Bytes(twice)) << tqacc::PixelTypeToString(c.type);
  }
}

TEST_F(EnImage2DFlipAppend, NonFiniteValuesAreCopiedBitForBit) {
  const uint64_t quiet = 0x7FF8000000000123ull, signalling = 0x7FF0000000000456ull, negInf = 0xFFF0000000000000ull;
  const uint64_t bits[] = {quiet, signalling, negInf, 0x8000000000000000ull};
  CImage2D in = InRAM(1, 4, tqacc::REAL64);
  Fill(in, bits);
  CImage2D out = InRAM(1, 4, tqacc::REAL64);
  ASSERT_EQ(4u, ValueOf(m_ud(in, out)));
  const std::string got = Bytes(out);
  uint64_t flipped[4];
  std::memcpy(flipped, got.data(), sizeof(flipped));
  EXPECT_EQ((std::vector<uint64_t>{bits[3], negInf, signalling, quiet}), std::vector<uint64_t>(flipped, flipped + 4));
}

TEST_F(EnImage2DFlipAppend, FlipRefusalsLeaveTheOutputUntouched) {
  const CImage2D g8 = Gray8(3, 2, {1, 2, 3, 4, 5, 6});
  CImage2D readOnly = Gray8(3, 2, {9, 9, 9, 9, 9, 9});
  readOnly.setReadOnly(true);
  struct SCase {
    const char* name;
    bool leftRight;
    CImage2D input, output;
    const char* error;
  } cases[] = {
      {"REAL32 left-right", true, InRAM(3, 2, tqacc::REAL32), InRAM(3, 2, tqacc::REAL32), "Unsupported pixel type"},
      {"REAL64 left-right", true, InRAM(3, 2, tqacc::REAL64), InRAM(3, 2, tqacc::REAL64), "Unsupported pixel type"},
      {"RGBA top-bottom", false, InRAM(3, 2, tqacc::RGBA), InRAM(3, 2, tqacc::RGBA), "Unsupported pixel type"},
      {"NIL input", false, CImage2D(), Gray8(3, 2, {9, 9, 9, 9, 9, 9}), "Unsupported pixel type"},
      {"narrower", true, g8, Gray8(2, 2, {9, 9, 9, 9}), "Error, the input and output images must have the same width dimension."},
      {"shorter", false, g8, Gray8(3, 1, {9, 9, 9}), "Error, the input and output images must have the same height dimension."},
      {"NIL output", false, g8, CImage2D(), "Error, the input and output images must have the same width dimension."},
      {"GRAY16 output", true, g8, InRAM(3, 2, tqacc::GRAY16), "Error, the input and output images must have the same pixel type."},
      {"read-only", true, g8, readOnly, "Cannot write to read-only image"},
      {"same image", true, g8, g8, "Input and output images share pixels"},
      {"same image", false, g8, g8, "Input and output images share pixels"},
  };
  for (SCase& c : cases) {
    const std::string before = c.output.isNIL() ? std::string() : Bytes(c.output);
    EXPECT_EQ(c.error, ErrorOf((c.leftRight ? m_lr : m_ud)(c.input, c.output))) << c.name;
    EXPECT_EQ(before, c.output.isNIL() ? std::string() : Bytes(c.output)) << c.name;
  }
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), Gray8Of(g8));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DFlipAppend, AppendJoinsRowsSideBySide) {
  CImage2D out = InRAM(5, 1, tqacc::GRAY8);
  EXPECT_EQ(5u, ValueOf(m_append(Gray8(2, 1, {1, 2}), Gray8(3, 1, {3, 4, 5}), out)));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), Gray8Of(out));
  // The same image twice repeats each row.
  const CImage2D twice = Gray8(2, 2, {1, 2, 3, 4});
  CImage2D doubled = InRAM(4, 2, tqacc::GRAY8);
  EXPECT_EQ(8u, ValueOf(m_append(twice, twice, doubled)));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 3, 4}), Gray8Of(doubled));
}

TEST_F(EnImage2DFlipAppend, AppendMovesWholePixelsOfEveryCommonType) {
  uint32_t seed = 70;
  for (tqacc::PixelType type : SingleLayerTypes()) {
    const CImage2D a = RandomImage(2, 3, type, seed++), b = RandomImage(3, 3, type, seed++);
    CImage2D out = InRAM(5, 3, type);
    ASSERT_EQ(15u, ValueOf(m_append(a, b, out))) << tqacc::PixelTypeToString(type);
    const uint64_t s = a.depthInBytes();
    const std::string ab = Bytes(a), bb = Bytes(b), ob = Bytes(out);
    for (uint64_t y = 0; y < 3; ++y)
      EXPECT_EQ(ab.substr(y * 2 * s, 2 * s) + bb.substr(y * 3 * s, 3 * s), ob.substr(y * 5 * s, 5 * s))
          << tqacc::PixelTypeToString(type) << " row " << y;
  }
}

TEST_F(EnImage2DFlipAppend, AppendChecksComeInTheirOrderAndWriteNothing) {
  const CImage2D a = Gray8(2, 2, {1, 2, 3, 4}), b = Gray8(3, 2, {5, 6, 7, 8, 9, 10});
  const CImage2D threeRows = Gray8(3, 3, std::vector<uint8_t>(9, 1));
  CImage2D readOnly = InRAM(5, 2, tqacc::GRAY8);
  readOnly.setReadOnly(true);
  CImage2D parent = InRAM(5, 4, tqacc::GRAY8);
  const CImage2D top = Window(parent, 0, 0, 2, 2);
  struct SCase {
    const char* name;
    CImage2D first, second, output;
    const char* error;
  } cases[] = {
      {"first NIL", CImage2D(), b, InRAM(5, 2, tqacc::GRAY8), "Error, the first image is NIL."},
      {"second NIL", a, CImage2D(), InRAM(5, 2, tqacc::GRAY8), "Error, the second image is NIL."},
      {"rows", a, threeRows, InRAM(5, 2, tqacc::GRAY8), "Error. The two images must have the same number of rows."},
      {"narrow", a, b, InRAM(4, 2, tqacc::GRAY8), "Error, the input and output images must have the same width dimension."},
      {"wide", a, b, InRAM(6, 2, tqacc::GRAY8), "Error, the input and output images must have the same width dimension."},
      {"NIL output", a, b, CImage2D(), "Error, the input and output images must have the same width dimension."},
      {"height", a, b, InRAM(5, 3, tqacc::GRAY8), "Error, the input and output images must have the same height  dimension."},
      {"second type", a, InRAM(3, 2, tqacc::GRAY16), InRAM(5, 2, tqacc::GRAY8),
       "Error, the first and second images must have the same pixel type."},
      {"output type", a, b, InRAM(5, 2, tqacc::GRAY16),
       "Error, the first, second and output images must have the same pixel type."},
      {"other common type", InRAM(2, 2, tqacc::RGBF32), InRAM(3, 2, tqacc::RGBF32), InRAM(5, 2, tqacc::RGBF32),
       "Unsupported pixel type"},
      {"read-only", a, b, readOnly, "Cannot write to read-only image"},
      {"shares the first", top, b, Window(parent, 0, 1, 5, 2), "Input and output images share pixels"},
      {"shares the second", b, top, Window(parent, 0, 1, 5, 2), "Input and output images share pixels"},
  };
  for (SCase& c : cases) {
    const std::string before = c.output.isNIL() ? std::string() : Bytes(c.output);
    EXPECT_EQ(c.error, ErrorOf(m_append(c.first, c.second, c.output))) << c.name;
    EXPECT_EQ(before, c.output.isNIL() ? std::string() : Bytes(c.output)) << c.name;
  }
  // A window beside the inputs in the same parent is a valid output.
  CImage2D below = Window(parent, 0, 2, 5, 2);
  EXPECT_EQ(10u, ValueOf(m_append(top, Window(parent, 2, 0, 3, 2), below)));
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
