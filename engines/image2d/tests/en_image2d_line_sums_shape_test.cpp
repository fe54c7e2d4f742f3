// IMAGE2D::SUM_COL_* and IMAGE2D::SUM_ROW_* over the image's shape: one element appended per
// covered line in ascending order, the shape's placement and its errors, the outputs' room, and
// every pixel of overlapping pieces counted once.
#include <cmath>
#include <limits>

#include "en_image2d_line_sums_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelGray16;

const char* const kModuleRoom = "Error. The input array for module sums is not big enough to contain the result.";
const char* const kRealRoom = "Error. The input array for real sums is not big enough to contain the result.";

// A 200 x 80 GRAY16 parent, pixel (x, y) = 200 y + x + 1, and sub-images of it with a shape.
class EnImage2DLineSumsShape : public CLineSums {
 protected:
  void SetUp() override {
    CLineSums::SetUp();
    std::vector<SPixelGray16> px(200 * 80);
    for (uint64_t i = 0; i < px.size(); ++i) px[i] = {static_cast<uint16_t>(i + 1)};
    m_parent = ImageOf<SPixelGray16>(200, 80, px);
  }
  static uint64_t At(uint64_t x, uint64_t y) { return 200 * y + x + 1; }
  // The sub-image at (x, y) of w x h with the outline (parent grid) as its shape.
  CImage2D sub(uint64_t x, uint64_t y, uint64_t w, uint64_t h, const tqacc::CShape::GeometryImage2D& outline) {
    CImage2D s = ValueOf(m_parent.subImage(x, y, w, h));
    MakeRoi(s, outline);
    return s;
  }
  CImage2D m_parent;
};

TEST_F(EnImage2DLineSumsShape, ARectangleShapeOnASubImageSumsEveryLine) {
  const CImage2D image = sub(100, 50, 51, 11, {{100, 50}, {150, 50}, {150, 60}, {100, 60}});
  SLineOutputs o(51 * 8);
  ASSERT_TRUE(ValueOf(sums<uint64_t>("COL", image, WholeOf(image), false, o)));
  std::vector<uint64_t> columns(51, 0), rows(11, 0);
  for (uint64_t y = 0; y < 11; ++y)
    for (uint64_t x = 0; x < 51; ++x) columns[x] += At(100 + x, 50 + y), rows[y] += At(100 + x, 50 + y);
  EXPECT_EQ(columns, Elements<uint64_t>(o.module));
  EXPECT_EQ(columns, Elements<uint64_t>(o.real));
  EXPECT_EQ(std::vector<uint64_t>(51, 0), Elements<uint64_t>(o.imag));
  SLineOutputs r(11 * 8);
  ASSERT_TRUE(ValueOf(sums<uint64_t>("ROW", image, WholeOf(image), false, r)));
  EXPECT_EQ(rows, Elements<uint64_t>(r.module));
  if (HavePython() && 0 == Python("import numpy").exitCode) {
    const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c",
                                        "import numpy as np\n"
                                        "v=(np.arange(16000,dtype=np.uint64).reshape(80,200)+1)[50:61,100:151]\n"
                                        "print(' '.join(str(int(s)) for s in v.sum(axis=0)))\n"});
    ASSERT_EQ(0, py.exitCode) << py.err;
    std::string ours;
    for (uint64_t c : columns) ours += (ours.empty() ? "" : " ") + std::to_string(c);
    EXPECT_EQ(ours + "\n", py.out);
  }
}

TEST_F(EnImage2DLineSumsShape, PlacementGapsAndTheWindow) {
  // Rectangle shapes on the 7 x 5 sub-image at (10, 20), parent columns c0..c1 and rows r0..r1.
  struct SBox {
    uint64_t c0, c1, r0, r1;
  };
  const SBox left{10, 11, 20, 24}, above{10, 11, 19, 22}, leftOf{9, 11, 20, 22};
  const struct {
    const char* axis;
    SBox box;
    SWin w;
    std::vector<uint64_t> lines;  // covered lines, in the order written
    const char* error;
  } cases[] = {
      {"COL", left, {0, 6, 0, 4}, {0, 1}, ""},
      {"COL", left, {1, 6, 2, 3}, {1}, ""},
      {"COL", left, {3, 6, 0, 4}, {}, ""},               // wholly right of the shape
      {"ROW", left, {3, 6, 0, 4}, {0, 1, 2, 3, 4}, ""},  // rows touched only outside: zeros
      {"ROW", left, {0, 6, 1, 2}, {1, 2}, ""},
      {"COL", above, {0, 6, 3, 4}, {}, "Shape outside image."},  // a run above the image
      {"ROW", above, {0, 6, 0, 4}, {0, 1, 2}, ""},
      {"COL", leftOf, {0, 6, 0, 4}, {}, "Shape outside image."},  // a run left of it
      {"COL", leftOf, {0, 6, 3, 4}, {}, ""},                      // ... on rows outside the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.w.x0) + "-" + std::to_string(c.w.x1) + " " +
                 std::to_string(c.w.y0) + "-" + std::to_string(c.w.y1) + " " + c.error);
    const CImage2D image = sub(10, 20, 7, 5, {{c.box.c0, c.box.r0}, {c.box.c1, c.box.r0}, {c.box.c1, c.box.r1}, {c.box.c0, c.box.r1}});
    SLineOutputs o(7 * 8);
    EXPECT_EQ(c.error, ErrorOf(sums<double>(c.axis, image, c.w, false, o)));
    std::vector<double> expected;
    for (uint64_t line : c.lines) {
      double s = 0;
      for (uint64_t y = c.w.y0; y <= c.w.y1; ++y)
        for (uint64_t x = c.w.x0; x <= c.w.x1; ++x) {
          const bool inside = x + 10 >= c.box.c0 && x + 10 <= c.box.c1 && y + 20 >= c.box.r0 && y + 20 <= c.box.r1;
          if (inside && line == (0 == std::strcmp(c.axis, "COL") ? x : y)) s += double(At(10 + x, 20 + y));
        }
      expected.push_back(s);
    }
    EXPECT_EQ(expected, Elements<double>(o.module));
    EXPECT_EQ(expected.size() * 8, Count(o.imag));
  }
  // A U: its gap leaves three columns of the window without an element (fewer than first..last).
  const CImage2D image =
      sub(10, 20, 7, 5, {{10, 20}, {11, 20}, {11, 23}, {15, 23}, {15, 20}, {16, 20}, {16, 24}, {10, 24}});
  SLineOutputs o(7 * 8);
  ASSERT_TRUE(ValueOf(sums<double>("COL", image, {0, 6, 0, 2}, false, o)));
  std::vector<double> expected;
  for (uint64_t x : {0, 1, 5, 6}) expected.push_back(double(At(10 + x, 20) + At(10 + x, 21) + At(10 + x, 22)));
  EXPECT_EQ(expected, Elements<double>(o.module));
}

TEST_F(EnImage2DLineSumsShape, RoomIsCountedInElementsAndEveryAppendMustFitWhole) {
  const CImage2D image = sub(10, 20, 7, 5, {{10, 20}, {16, 20}, {16, 24}, {10, 24}});
  const struct {
    const char* axis;
    uint64_t module, real, imag;  // elements of room
    uint64_t content;             // bytes already held by the real output
    const char* error;
  } cases[] = {
      {"COL", 7, 7, 7, 0, ""},
      {"COL", 6, 7, 7, 0, kModuleRoom},
      {"COL", 7, 6, 6, 0, kRealRoom},
      {"ROW", 5, 5, 5, 0, ""},
      {"ROW", 4, 5, 5, 0, kModuleRoom},
      {"COL", 7, 7, 7, 2, "Request outside boundaries"},  // was: the last element cut short
      {"COL", 7, 8, 7, 2, ""},
      {"ROW", 5, 5, 5, 2, "Request outside boundaries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.module) + " " + c.error);
    SLineOutputs o(c.module * 4, c.real * 4, c.imag * 4);
    if (c.content) tqcore::CUnsafeBufferWriter(o.real).nopWrite(c.content);
    EXPECT_EQ(c.error, ErrorOf(sums<float>(c.axis, image, WholeOf(image), false, o)));
    const uint64_t lines = 0 == std::strcmp(c.axis, "COL") ? 7 : 5;
    const bool ok = !*c.error;
    EXPECT_EQ(ok ? lines * 4 : 0, Count(o.module));
    EXPECT_EQ(c.content + (ok ? lines * 4 : 0), Count(o.real));
    if (ok && c.content) {
      float first;
      std::memcpy(&first, Capacity(o.real).data() + c.content, sizeof(first));
      EXPECT_EQ(float(At(10, 20) + At(10, 21) + At(10, 22) + At(10, 23) + At(10, 24)), first);
    }
    if (!ok) {
      EXPECT_EQ(std::vector<uint8_t>(Capacity(o.real).size(), 0), Capacity(o.real)) << "nothing written";
    }
  }
}

TEST_F(EnImage2DLineSumsShape, ShapeReadErrorsComeFromTheGetter) {
  for (const char* axis : {"COL", "ROW"}) {
    CImage2D image = ValueOf(m_parent.subImage(10, 20, 7, 5));
    ASSERT_FALSE(tqcore::PSet<unsigned int>(image.properties(), "is_roi", 1u).isError());
    SLineOutputs o(64);
    EXPECT_EQ("No property [shape]", ErrorOf(sums<double>(axis, image, WholeOf(image), false, o)));
    ASSERT_FALSE(tqcore::PSet<unsigned int>(image.properties(), "shape", 3u).isError());
    EXPECT_EQ("Type mismatch 4 != 604 for property [shape]", ErrorOf(sums<double>(axis, image, WholeOf(image), false, o)));
    EXPECT_EQ(0u, Count(o.module) + Count(o.real) + Count(o.imag));
    // The window checks come first.
    EXPECT_EQ("Error, the xEnd value must be less of image width.", ErrorOf(sums<double>(axis, image, {0, 7, 0, 4}, false, o)));
  }
}

TEST_F(EnImage2DLineSumsShape, EveryPixelOfTheLCountsOnceAndNonFinitePixelsFollowTheShapeRule) {
  // The L of two overlapping convex pieces on the 7 x 7 sub-image at (3, 2).
  const CImage2D image = sub(3, 2, 7, 7, LOutline(3, 2));
  SLineOutputs col(7 * 8), row(7 * 8);
  ASSERT_TRUE(ValueOf(sums<uint64_t>("COL", image, WholeOf(image), false, col)));
  ASSERT_TRUE(ValueOf(sums<uint64_t>("ROW", image, WholeOf(image), false, row)));
  std::vector<uint64_t> columns(7, 0), rows(7, 0);
  for (uint64_t y = 0; y < 7; ++y)
    for (uint64_t x = 0; x < 7; ++x)
      if (InL(x, y)) columns[x] += At(3 + x, 2 + y), rows[y] += At(3 + x, 2 + y);
  EXPECT_EQ(columns, Elements<uint64_t>(col.module));
  EXPECT_EQ(rows, Elements<uint64_t>(row.module));

  // REAL32 on a 3 x 3 image whose shape is the whole image: column 1 holds NaN, 2, -inf.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  CImage2D real = ImageOf<tqacc::SPixelF32>(3, 3, {{1}, {nan}, {1}, {1}, {2}, {1}, {1}, {-inf}, {1}});
  MakeRoi(real, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  SLineOutputs kept(24), skipped(24);
  const auto lines = DebugLines("ERROR nan or Inf.", [&] {
    ASSERT_TRUE(ValueOf(sums<double>("COL", real, WholeOf(real), false, kept)));
  });
  EXPECT_EQ(2u, lines.size()) << "the shape form reads on after a non-finite pixel";
  ASSERT_TRUE(ValueOf(sums<double>("COL", real, WholeOf(real), true, skipped)));
  const double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ((std::vector<double>{3, kInf, 3}), Elements<double>(kept.module)) << "the last non-finite pixel decides";
  EXPECT_EQ((std::vector<double>{0, kInf, 0}), Elements<double>(kept.imag));
  EXPECT_EQ((std::vector<double>{3, 2, 3}), Elements<double>(skipped.real));
}

}  // namespace
