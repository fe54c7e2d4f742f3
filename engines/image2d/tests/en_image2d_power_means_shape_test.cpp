// IMAGE2D::MEAN_SUM_COL_POW_* and IMAGE2D::MEAN_SUM_ROW_POW_* over the image's shape mask: one
// value per covered column or row, packed in ascending order, divided by the pixels summed.
#include "en_image2d_power_means_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelF32;
using tqacc::SPixelGray8;

const float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The outline of the rectangle of columns x0..x1 and rows y0..y1.
tqacc::CShape::GeometryImage2D Box(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

class EnImage2DPowerShape : public CPowerMeans {};

TEST_F(EnImage2DPowerShape, ColumnMeansOverTheMask) {
  // Column 0 holds 3, 4, NaN; column 1 holds 1, 1, 1; column 2 lies outside the mask.
  CImage2D image = ImageOf<SPixelF32>(3, 3, {{3}, {1}, {9}, {4}, {1}, {9}, {kNaNf}, {1}, {9}});
  MakeRoi(image, Box(0, 1, 0, 2));
  const SWin all = WholeOf(image);
  EXPECT_EQ((std::vector<double>{12.5, 1.0}), (values<double>("COL", image, all, true, 2, 2)));
  EXPECT_EQ((std::vector<double>{12.5, 1.0}), (values<double>("COL", image, {0, 2, 0, 1}, false, 2, 2)));
  const std::vector<double> kept = values<double>("COL", image, all, false, 2, 2);
  EXPECT_TRUE(std::isnan(kept[0]));
  EXPECT_EQ(1.0, kept[1]);
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), (values<uint32_t>("COL", image, all, false, 2, 2)));
  EXPECT_EQ((std::vector<uint64_t>{k2p63, 1}), (values<uint64_t>("COL", image, all, false, 2, 2)));
  // The rows of the same mask: each row's two pixels.
  const std::vector<double> rows = values<double>("ROW", image, all, false, 3, 3);
  EXPECT_EQ(5.0, rows[0]);
  EXPECT_EQ(8.5, rows[1]);
  EXPECT_TRUE(std::isnan(rows[2]));
  EXPECT_EQ(1.0, (values<double>("ROW", image, all, true, 3, 3)[2]));
}

TEST_F(EnImage2DPowerShape, ALoneLargePixelInTheUnsignedTypes) {
  CImage2D image = ImageOf<SPixelF32>(2, 2, {{70000}, {0}, {1}, {1}});
  MakeRoi(image, Box(0, 1, 0, 1));
  EXPECT_EQ(605032704u, (values<uint32_t>("COL", image, {0, 1, 0, 0}, false, 2, 1)[0]));
  EXPECT_EQ(4900000000u, (values<uint64_t>("COL", image, {0, 1, 0, 0}, false, 2, 1)[0]));
}

TEST_F(EnImage2DPowerShape, CoveredLinesArePackedAndUncoveredOnesGiveNothing) {
  // A U: columns 0-1 and 4-5 over rows 0-3, joined by row 4.
  std::vector<SPixelGray8> pixels(6 * 5);
  for (uint64_t i = 0; i < pixels.size(); ++i) pixels[i].btPx = uint8_t(i % 6 + 1);
  CImage2D image = ImageOf<SPixelGray8>(6, 5, pixels);
  MakeRoi(image, {{0, 0}, {1, 0}, {1, 3}, {4, 3}, {4, 0}, {5, 0}, {5, 4}, {0, 4}});
  tqcore::CHeapBuffer out = Fresh(64);
  ASSERT_EQ("", ErrorOf(mean<uint32_t>("COL", image, {1, 4, 0, 2}, false, out)));
  EXPECT_EQ(8u, Count(out));
  EXPECT_EQ((std::vector<uint32_t>{4, 25}), ValuesIn<uint32_t>(out, 2));
  // A window in the gap: true, nothing written.
  tqcore::CHeapBuffer gap = Fresh(64);
  EXPECT_EQ("", ErrorOf(mean<uint32_t>("COL", image, {2, 3, 0, 2}, false, gap)));
  EXPECT_EQ(0u, Count(gap));
  // A shape with no span in the row window (a stored shape always has vertices).
  CImage2D above = ImageOf<SPixelGray8>(6, 5, pixels);
  MakeRoi(above, Box(0, 5, 0, 1));
  for (const char* axis : {"COL", "ROW"}) {
    tqcore::CHeapBuffer none = Fresh(64);
    EXPECT_EQ("", ErrorOf(mean<double>(axis, above, {0, 5, 3, 4}, false, none))) << axis;
    EXPECT_EQ(0u, Count(none)) << axis;
  }
}

TEST_F(EnImage2DPowerShape, ASpanLeftOfTheImageContributesFromTheLeftEdge) {
  CImage2D image = ImageOf<SPixelF32>(3, 2, {{1}, {2}, {3}, {1}, {2}, {3}});
  MakeRoi(image, Box(0, 3, 0, 1));
  ASSERT_FALSE(tqcore::PSet<uint64_t>(image.properties(), "x", 2).isError());
  EXPECT_EQ((std::vector<double>{1.0, 4.0}), (values<double>("COL", image, WholeOf(image), false, 2, 2)));
  EXPECT_EQ((std::vector<double>{2.5, 2.5}), (values<double>("ROW", image, WholeOf(image), false, 2, 2)));
}

TEST_F(EnImage2DPowerShape, RowsTouchedOnlyOutsideTheWindowGetNaN) {
  CImage2D image = ImageOf<SPixelF32>(4, 3, std::vector<SPixelF32>(12, SPixelF32{2.0f}));
  MakeRoi(image, Box(2, 3, 0, 1));
  tqcore::CHeapBuffer out = Fresh(64);
  ASSERT_EQ("", ErrorOf(mean<double>("ROW", image, {0, 1, 0, 2}, false, out)));
  EXPECT_EQ(16u, Count(out));
  for (double v : ValuesIn<double>(out, 2)) EXPECT_EQ(BitsOf(kNaN), BitsOf(v));
  // Columns have no such value: the window covers none.
  tqcore::CHeapBuffer cols = Fresh(64);
  EXPECT_EQ("", ErrorOf(mean<double>("COL", image, {0, 1, 0, 2}, false, cols)));
  EXPECT_EQ(0u, Count(cols));
}

TEST_F(EnImage2DPowerShape, EveryValueMustFitBeforeAnyIsWritten) {
  CImage2D image = ImageOf<SPixelF32>(3, 3, std::vector<SPixelF32>(9, SPixelF32{2.0f}));
  MakeRoi(image, Box(0, 2, 0, 2));
  for (const char* axis : {"COL", "ROW"}) {
    SCOPED_TRACE(axis);
    tqcore::CHeapBuffer exact = Fresh(24);
    EXPECT_EQ("", ErrorOf(mean<uint64_t>(axis, image, WholeOf(image), false, exact)));
    EXPECT_EQ((std::vector<uint64_t>{4, 4, 4}), ValuesIn<uint64_t>(exact, 3));
    for (uint64_t bytes : {16u, 23u}) {
      tqcore::CHeapBuffer small = Fresh(bytes);
      EXPECT_EQ("Error. The input array is not big enough to contain the result.",
                ErrorOf(mean<uint64_t>(axis, image, WholeOf(image), false, small)));
      EXPECT_EQ(std::vector<uint8_t>(bytes, 0), Capacity(small));
    }
  }
  // Rows keep the buffer's count: three values behind 8 bytes need 32.
  tqcore::CHeapBuffer behind = Fresh(24);
  tqcore::CUnsafeBufferWriter(behind).nopWrite(8);
  EXPECT_EQ("Request outside boundaries", ErrorOf(mean<uint64_t>("ROW", image, WholeOf(image), false, behind)));
  EXPECT_EQ(std::vector<uint8_t>(24, 0), Capacity(behind));
}

TEST_F(EnImage2DPowerShape, AMissingOrUnreadableShapeIsTheReadsError) {
  CImage2D image = ImageOf<SPixelF32>(2, 2, std::vector<SPixelF32>(4, SPixelF32{1.0f}));
  ASSERT_FALSE(tqcore::PSet<unsigned int>(image.properties(), "is_roi", 1u).isError());
  for (const char* axis : {"COL", "ROW"}) {
    tqcore::CHeapBuffer out = Fresh(64);
    EXPECT_EQ("No property [shape]", ErrorOf(mean<double>(axis, image, WholeOf(image), false, out))) << axis;
  }
}

}  // namespace
