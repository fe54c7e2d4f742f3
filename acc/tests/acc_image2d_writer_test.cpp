// The untyped writer's full accessor set, typed row gathering in either order and the
// rasteriser's target image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_raster.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"

namespace {

using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

TEST(AccImage2DWriter, AccessorsMovesAndPositions) {
  tqacc::CImage2DWriter unbound;
  EXPECT_EQ(0u, unbound.strideInBytes());
  EXPECT_EQ(0u, unbound.strideInPixels());
  EXPECT_FALSE(unbound.isSubImage());
  EXPECT_EQ("NULL image pointer", ErrorOf(unbound.scanlineAt(tqmath::Vec<uint64_t, 2>{0, 0})));
  EXPECT_EQ(nullptr, unbound.unsafeScanlineAt(tqmath::Vec<uint64_t, 2>{0, 0}));

  CImage2D image = InRAM(6, 4, tqacc::GRAY16);
  tqacc::CImage2DWriter writer(image);
  EXPECT_EQ(image.strideInBytes(), writer.strideInBytes());
  EXPECT_EQ(image.strideInPixels(), writer.strideInPixels());
  EXPECT_EQ(writer.unsafeScanlineAt(2, 3), writer.unsafeScanlineAt(tqmath::Vec<uint64_t, 2>{2, 3}));
  EXPECT_EQ(writer.unsafeScanlineAt(2, 3), ValueOf(writer.scanlineAt(tqmath::Vec<uint64_t, 2>{2, 3})));

  CImage2D view = ValueOf(image.subImage(1, 1, 3, 2));
  tqacc::CImage2DWriter viewWriter(view);
  EXPECT_TRUE(viewWriter.isSubImage());
  EXPECT_EQ(writer.unsafeScanlineAt(1, 1), viewWriter.unsafeScanlineAt(0, 0));

  tqacc::CImage2DWriter moved(std::move(writer));
  EXPECT_TRUE(writer.isNIL());  // NOLINT(bugprone-use-after-move): the source is unbound
  EXPECT_EQ(6u, writer.widthInPixel());
  EXPECT_EQ(4u, writer.heightInPixel());
  EXPECT_FALSE(moved.isNIL());
  tqacc::CImage2DWriter assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(moved.isNIL());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(6u, assigned.widthInPixel());
}

TEST(AccImage2DWriter, RowGatheringTakesEitherOrder) {
  CImage2D image = InRAM(4, 10, tqacc::GRAY8);
  tqacc::CImage2DPixelReader<tqacc::SPixelGray8> reader(image);
  tqcore::CArray<const tqacc::SPixelGray8*, tqacc::kSCANLINE_ARRAY_SIZE> rows;
  EXPECT_EQ(4u, ValueOf(reader.scanlineArrayAt(0, 7, 3, rows)));
  tqacc::CImage2DReader plain(image);
  EXPECT_EQ(reinterpret_cast<const tqacc::SPixelGray8*>(plain.unsafeScanlineAt(0, 3)), rows.at(0));
  EXPECT_EQ(reinterpret_cast<const tqacc::SPixelGray8*>(plain.unsafeScanlineAt(0, 6)), rows.at(3));
}

TEST(AccImage2DWriter, RasterWritesOnlyInsideItsTarget) {
  CImage2D target = InRAM(3, 3, tqacc::GRAY8);
  {
    tqacc::CImage2DWriter zero(target);  // RAM images start uninitialised
    for (uint64_t y = 0; y < 3; ++y) std::memset(zero.unsafeScanlineAt(0, y), 0, 3);
  }
  tqacc::CImage2DRaster raster;
  EXPECT_TRUE(raster.targetImage().isNIL());
  std::vector<tqmath::Vec<float, 2>> points;
  raster.setDestinationVector(points);
  raster.setTargetImage(target);
  EXPECT_FALSE(raster.targetImage().isNIL());
  raster.setColor(uint8_t(9));
  raster.drawLine(-5, 2, 5, 2);
  EXPECT_EQ(11u, points.size());
  tqacc::CImage2DReader reader(target);
  for (uint64_t y = 0; y < 3; ++y) {
    const unsigned char* row = reader.unsafeScanlineAt(0, y);
    const std::vector<uint8_t> got(row, row + 3);
    EXPECT_EQ(std::vector<uint8_t>(3, y == 2 ? 9 : 0), got) << y;
  }
}

}  // namespace
