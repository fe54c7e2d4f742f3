// The circular shift: the worked examples, every single-layer type against numpy's roll, the
// zero shift as a copy, sub-images, and the refusals that leave the output untouched.
#include <fstream>
#include <sstream>

#include "en_image2d_mover_support.h"

namespace {

using namespace en_image2d_test;

class EnImage2DShift : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_shift = op<CircularShift>("IMAGE2D::CIRCULAR_SHIFT");
  }
  // The shifted copy of a GRAY8 image, or the error's message.
  std::string shifted(const CImage2D& in, int64_t sx, int64_t sy, std::vector<uint8_t>& out) {
    CImage2D o = InRAM(static_cast<uint32_t>(in.widthInPixel()), static_cast<uint32_t>(in.heightInPixel()), tqacc::GRAY8);
    const std::string error = ErrorOf(m_shift(in, o, Shift2{sx, sy}));
    out = Gray8Of(o);
    return error;
  }
  std::function<CircularShift> m_shift;
};

TEST_F(EnImage2DShift, ScanLinesAndRowsRollAroundBothEdges) {
  const CImage2D line = Gray8(4, 1, {'a', 'b', 'c', 'd'});
  const CImage2D rows = Gray8(2, 3, {1, 2, 3, 4, 5, 6});
  struct SCase {
    const CImage2D* in;
    int64_t sx, sy;
    std::vector<uint8_t> expected;
  } const cases[] = {
      {&line, 1, 0, {'d', 'a', 'b', 'c'}},  {&line, -1, 0, {'b', 'c', 'd', 'a'}}, {&line, 5, 0, {'d', 'a', 'b', 'c'}},
      {&line, 4, 0, {'a', 'b', 'c', 'd'}},  {&line, -4, 0, {'a', 'b', 'c', 'd'}}, {&line, -9, 7, {'b', 'c', 'd', 'a'}},
      {&line, 2, 1, {'c', 'd', 'a', 'b'}},  {&rows, 0, 1, {5, 6, 1, 2, 3, 4}},    {&rows, 0, -1, {3, 4, 5, 6, 1, 2}},
      {&rows, 1, 1, {6, 5, 2, 1, 4, 3}},    {&rows, 2, 3, {1, 2, 3, 4, 5, 6}},    {&rows, -6, 0, {1, 2, 3, 4, 5, 6}},
      {&rows, 0, 3000000001, {5, 6, 1, 2, 3, 4}},
  };
  for (const SCase& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_EQ("", shifted(*c.in, c.sx, c.sy, out)) << c.sx << "," << c.sy;
    EXPECT_EQ(c.expected, out) << c.sx << "," << c.sy;
  }
  // One column or one row stays put along that axis.
  std::vector<uint8_t> out;
  ASSERT_EQ("", shifted(Gray8(1, 3, {7, 8, 9}), 5, 1, out));
  EXPECT_EQ((std::vector<uint8_t>{9, 7, 8}), out);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DShift, EveryTypeMatchesNumpyRollByteForByte) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  // Odd sizes and shifts of several periods in both directions.
  const int64_t kShifts[][2] = {{-22, 27}, {3, -1}, {15, 0}, {0, -11}, {-1, 5}};
  const std::string list = tqtest::TempDir() + "/cases.txt";
  std::ofstream cases(list);
  std::vector<std::string> ours;
  uint32_t seed = 1;
  for (tqacc::PixelType type : SingleLayerTypes()) {
    for (const auto& s : kShifts) {
      const uint32_t w = 7, h = 5;
      const CImage2D in = RandomImage(w, h, type, seed++);
      CImage2D out = InRAM(w, h, type);
      ASSERT_TRUE(ValueOf(m_shift(in, out, Shift2{s[0], s[1]}))) << tqacc::PixelTypeToString(type);
      ours.push_back(Hex(Bytes(out)));
      cases << w << ' ' << h << ' ' << in.depthInBytes() << ' ' << s[0] << ' ' << s[1] << ' ' << Hex(Bytes(in)) << '\n';
    }
  }
  cases.close();
  const auto oracle = tqtest::RunProcess({"/usr/bin/python3", "-c",
      "import sys, numpy as np\n"
      "for line in open(sys.argv[1]):\n"
      "  w, h, s, sx, sy, hx = line.split()\n"
      "  a = np.frombuffer(bytes.fromhex(hx), np.uint8).reshape(int(h), int(w), int(s))\n"
      "  print(np.roll(a, (int(sy), int(sx)), (0, 1)).tobytes().hex())\n"
      "",
      list});
  if (oracle.exitCode != 0 && oracle.err.find("numpy") != std::string::npos) GTEST_SKIP() << "no numpy";
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::istringstream expected(oracle.out);
  for (size_t i = 0; i < ours.size(); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    EXPECT_EQ(line, ours[i]) << tqacc::PixelTypeToString(SingleLayerTypes()[i / 5]) << " shift " << i % 5;
  }
}

TEST_F(EnImage2DShift, AZeroShiftIsAPlainCopy) {
  const CImage2D in = RandomImage(5, 3, tqacc::CPXF64, 9);
  CImage2D nil;
  ASSERT_TRUE(ValueOf(m_shift(in, nil, Shift2{0, 0})));
  ASSERT_FALSE(nil.isNIL());
  EXPECT_EQ(tqacc::CPXF64, nil.info().type);
  EXPECT_EQ(Bytes(in), Bytes(nil));
  // Into an image of its own size, and through the shift path for a whole period.
  CImage2D same = InRAM(5, 3, tqacc::CPXF64), period = InRAM(5, 3, tqacc::CPXF64);
  ASSERT_TRUE(ValueOf(m_shift(in, same, Shift2{0, 0})));
  ASSERT_TRUE(ValueOf(m_shift(in, period, Shift2{-5, 6})));
  EXPECT_EQ(Bytes(in), Bytes(same));
  EXPECT_EQ(Bytes(in), Bytes(period));
  // The copy's own refusal of another pixel type.
  CImage2D other = InRAM(5, 3, tqacc::REAL32);
  EXPECT_EQ("Input and output pixel types differ", ErrorOf(m_shift(in, other, Shift2{0, 0})));
}

TEST_F(EnImage2DShift, RefusalsLeaveTheOutputUntouched) {
  const CImage2D in = Gray8(3, 2, {1, 2, 3, 4, 5, 6});
  struct SCase {
    const char* name;
    CImage2D input, output;
    Shift2 shift;
    const char* error;
  };
  CImage2D readOnly = Gray8(3, 2, {9, 9, 9, 9, 9, 9});
  readOnly.setReadOnly(true);
  std::vector<SCase> cases = {
      {"NIL output", in, CImage2D(), {1, 0}, "Error, the input and output images must have the same width dimension."},
      {"narrower", in, Gray8(2, 2, {9, 9, 9, 9}), {1, 0}, "Error, the input and output images must have the same width dimension."},
      {"shorter", in, Gray8(3, 1, {9, 9, 9}), {0, 1}, "Error, the input and output images must have the same height dimension."},
      {"other type", in, InRAM(3, 2, tqacc::GRAY16), {1, 1}, "Error, the input and output images must have the same pixel type."},
      {"NIL input", CImage2D(), Gray8(3, 2, {9, 9, 9, 9, 9, 9}), {1, 0}, "Unsupported pixel type."},
      {"layered input", InRAM(3, 2, tqacc::HSI), InRAM(3, 2, tqacc::HSI), {1, 0}, "Unsupported pixel type."},
      {"read-only", in, readOnly, {1, 0}, "Cannot write to read-only image"},
      {"read-only copy", in, readOnly, {0, 0}, "Cannot write to read-only image"},
      {"two NIL images", CImage2D(), CImage2D(), {0, 0}, "Cannot write to read-only image"},
  };
  for (SCase& c : cases) {
    const std::string before = c.output.isNIL() ? std::string() : Bytes(c.output);
    EXPECT_EQ(c.error, ErrorOf(m_shift(c.input, c.output, c.shift))) << c.name;
    EXPECT_EQ(before, c.output.isNIL() ? std::string() : Bytes(c.output)) << c.name;
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DShift, SubImagesShiftWithinThemselvesAndSharedPixelsAreRefused) {
  std::vector<uint8_t> pixels(6 * 5);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  CImage2D a = Gray8(6, 5, pixels);
  CImage2D b = Gray8(6, 5, std::vector<uint8_t>(30, 0xEE));
  // Input (1,1)-(3,3) of a into the window at (2,1) of b, shifted one column right.
  CImage2D out = Window(b, 2, 1, 3, 3);
  ASSERT_TRUE(ValueOf(m_shift(Window(a, 1, 1, 3, 3), out, Shift2{1, 0})));
  std::vector<uint8_t> expected(30, 0xEE);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) expected[(1 + y) * 6 + 2 + x] = pixels[(1 + y) * 6 + 1 + (x + 2) % 3];
  EXPECT_EQ(expected, Gray8Of(b));
  EXPECT_EQ(pixels, Gray8Of(a));

  // Windows of one parent: side by side or one above the other they share nothing; any common
  // pixel, or the very same image, is refused before anything is written.
  struct SCase {
    uint64_t ix, iy, ox, oy;
    bool shares;
  } const cases[] = {{0, 0, 3, 0, false}, {3, 2, 0, 0, false}, {0, 0, 0, 3, false}, {2, 3, 0, 0, false},
                     {3, 0, 0, 1, false}, {0, 0, 2, 0, true},  {2, 1, 0, 0, true},  {1, 1, 3, 2, true},
                     {3, 0, 1, 1, true},  {0, 0, 0, 1, true}};
  for (const SCase& c : cases) {
    CImage2D parent = Gray8(6, 5, pixels);
    CImage2D o = Window(parent, c.ox, c.oy, 3, 2);
    const std::string error = ErrorOf(m_shift(Window(parent, c.ix, c.iy, 3, 2), o, Shift2{1, 1}));
    EXPECT_EQ(c.shares ? "Input and output images share pixels" : "", error) << c.ix << c.iy << c.ox << c.oy;
    if (c.shares) {
      EXPECT_EQ(pixels, Gray8Of(parent));
    }
  }
  CImage2D self = Gray8(3, 2, {1, 2, 3, 4, 5, 6});
  CImage2D alias = self;
  for (int64_t sx : {0, 1}) {
    EXPECT_EQ("Input and output images share pixels", ErrorOf(m_shift(self, alias, Shift2{sx, 0})));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), Gray8Of(self));
  }
}

}  // namespace
