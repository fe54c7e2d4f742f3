// The tiler: the grid of a division, tiles as views or padded copies, the point lookup and the
// reductions on tasks (in RAM and as temporary TGX files).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_tiler.h"
#include "acc_image2d_writer.h"
#include "acc_image2d_reductions_fixture.h"
#include "tq_test.h"

namespace {

using tqacc::CI2DTile;
using tqacc::CImage2D;
using tqacc::CImage2DTiler;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

using tqacctest::Globals;

class AccImage2DTiler : public tqacctest::CRamReductions {};

// A 1000 x 600 RGBA image whose pixels hold their own coordinates.
CImage2D Scene() {
  CImage2D image = InRAM(1000, 600, tqacc::RGBA);
  tqacc::CImage2DWriter writer(image);
  for (uint64_t y = 0; y < 600; ++y) {
    uint8_t* row = writer.unsafeScanlineAt(0, y);
    for (uint64_t x = 0; x < 1000; ++x) {
      row[4 * x] = uint8_t(x);
      row[4 * x + 1] = uint8_t(x >> 8);
      row[4 * x + 2] = uint8_t(y);
      row[4 * x + 3] = uint8_t(1 + (y >> 8));
    }
  }
  return image;
}

const uint8_t* Pixel(const CImage2D& image, uint64_t x, uint64_t y) {
  return tqacc::CImage2DReader(image).unsafeScanlineAt(x, y);
}

bool IsOpaqueBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255; }
bool IsScenePixel(const uint8_t* p, uint64_t x, uint64_t y) {
  return p[0] == uint8_t(x) && p[1] == uint8_t(x >> 8) && p[2] == uint8_t(y) && p[3] == uint8_t(1 + (y >> 8));
}

TEST_F(AccImage2DTiler, DivisionPlacesTheGrid) {
  CImage2DTiler tiler(Scene());
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  EXPECT_EQ(4u, tiler.columnCount());
  EXPECT_EQ(3u, tiler.rowCount());
  EXPECT_EQ(12u, tiler.tileCount());
  EXPECT_EQ(1024u, tiler.adjustedWidth());
  EXPECT_EQ(768u, tiler.adjustedHeight());
  const CI2DTile& last = tiler.tileInfoAtIndex(11);
  EXPECT_EQ(11u, last.szIndex);
  EXPECT_EQ(2u, last.szRow);
  EXPECT_EQ(3u, last.szColumn);
  EXPECT_EQ(768u, last.rPixels.x);
  EXPECT_EQ(512u, last.rPixels.y);
  EXPECT_EQ(256u, last.rPixels.width);
  EXPECT_EQ(256u, last.rPixels.height);
  EXPECT_EQ(256.0f, last.rWorld.x);
  EXPECT_EQ(128.0f, last.rWorld.y);
  EXPECT_EQ(256.0f, last.rWorld.width);
  EXPECT_EQ(0.0f, last.rWorld.depth);
  const CI2DTile& first = tiler.tileInfoAt(0, 0);
  EXPECT_EQ(-512.0f, first.rWorld.x);
  EXPECT_EQ(-384.0f, first.rWorld.y);
  EXPECT_EQ(&last, &tiler.tileInfoAt(2, 3));
}

TEST_F(AccImage2DTiler, DivisionErrors) {
  struct Case {
    CImage2D image;
    uint64_t w, h;
    const char* message;
  } cases[] = {
      {CImage2D(), 64, 64, "Cannot operate on NIL image"},
      {InRAM(100, 100, tqacc::GRAY8), 1, 64, "Cannot work with <2 tile width"},
      {InRAM(100, 100, tqacc::GRAY8), 64, 0, "Cannot work with <2 tile height"},
      {InRAM(1024, 1024, tqacc::GRAY8), 2, 2, "Too many tiles requested"},
  };
  for (Case& c : cases) {
    CImage2DTiler tiler(c.image);
    EXPECT_EQ(c.message, ErrorOf(tiler.divideInTiles(c.w, c.h))) << c.message;
    EXPECT_EQ(0u, tiler.tileCount());
  }
  CImage2DTiler fits(InRAM(1024, 1022, tqacc::GRAY8));
  EXPECT_TRUE(ValueOf(fits.divideInTiles(2, 2)));
  EXPECT_EQ(261632u, fits.tileCount());
  EXPECT_EQ(261631u, fits.tileInfoAtIndex(261631).szIndex);
}

TEST_F(AccImage2DTiler, RefusedDivisionKeepsTheOldGridAllInvalid) {
  CImage2DTiler tiler(InRAM(1024, 1024, tqacc::GRAY8));
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  EXPECT_EQ("Too many tiles requested", ErrorOf(tiler.divideInTiles(2, 2)));
  EXPECT_EQ(16u, tiler.tileCount());
  EXPECT_EQ(256u, tiler.tileWidth());
  EXPECT_EQ("Tile is invalid", ErrorOf(tiler.tileAt(0, 0)));
  EXPECT_REPORT_COND((void)tiler.tileInfoAtIndex(3), "Tile is invalid", "tile.szIndex == kINVID");
}

TEST_F(AccImage2DTiler, TilesAreViewsOrPaddedCopies) {
  CImage2D scene = Scene();
  CImage2DTiler tiler(scene);
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));

  CImage2D view = ValueOf(tiler.tileAt(1, 1));
  EXPECT_EQ(256u, view.widthInPixel());
  EXPECT_EQ(256u, view.heightInPixel());
  EXPECT_EQ(256u, view.subImageX());
  EXPECT_EQ(256u, view.subImageY());
  EXPECT_FALSE(view.isOptimizedTile());
  EXPECT_EQ(Pixel(scene, 256, 256), Pixel(view, 0, 0));

  CImage2D corner = ValueOf(tiler.tileAt(2, 3));
  EXPECT_EQ(256u, corner.widthInPixel());
  EXPECT_EQ(256u, corner.heightInPixel());
  EXPECT_TRUE(corner.isOptimizedTile());
  EXPECT_EQ(768u, corner.tileX());
  EXPECT_EQ(512u, corner.tileY());
  EXPECT_EQ(232u, corner.effectiveWidth());
  EXPECT_EQ(88u, corner.effectiveHeight());
  EXPECT_TRUE(IsScenePixel(Pixel(corner, 0, 0), 768, 512));
  EXPECT_TRUE(IsScenePixel(Pixel(corner, 231, 87), 999, 599));
  EXPECT_TRUE(IsOpaqueBlack(Pixel(corner, 232, 0)));
  EXPECT_TRUE(IsOpaqueBlack(Pixel(corner, 0, 88)));
  EXPECT_TRUE(IsOpaqueBlack(Pixel(corner, 255, 255)));
  // The second call is served from the cache: the same pixels.
  EXPECT_EQ(Pixel(corner, 0, 0), Pixel(ValueOf(tiler.tileAt(2, 3)), 0, 0));
}

TEST_F(AccImage2DTiler, BordersWidenTheTiles) {
  CImage2D scene = Scene();
  CImage2DTiler tiler(scene);
  tiler.setBorderSize(8);
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  CImage2D inner = ValueOf(tiler.tileAt(1, 1));
  EXPECT_EQ(272u, inner.widthInPixel());
  EXPECT_EQ(272u, inner.heightInPixel());
  EXPECT_EQ(248u, inner.tileX());
  EXPECT_EQ(248u, inner.tileY());
  EXPECT_EQ(8u, inner.borderSizeL());
  EXPECT_EQ(8u, inner.borderSizeR());
  EXPECT_EQ(8u, inner.borderSizeT());
  EXPECT_EQ(8u, inner.borderSizeB());
  EXPECT_TRUE(IsScenePixel(Pixel(inner, 0, 0), 248, 248));
  EXPECT_TRUE(IsScenePixel(Pixel(inner, 271, 271), 519, 519));

  CImage2D first = ValueOf(tiler.tileAt(0, 0));
  EXPECT_EQ(264u, first.widthInPixel());
  EXPECT_EQ(264u, first.heightInPixel());
  EXPECT_EQ(0u, first.borderSizeL());
  EXPECT_EQ(0u, first.borderSizeT());
  EXPECT_EQ(8u, first.borderSizeR());
  EXPECT_TRUE(IsScenePixel(Pixel(first, 263, 263), 263, 263));
}

TEST_F(AccImage2DTiler, ImageSmallerThanATile) {
  CImage2D small = InRAM(100, 100, tqacc::RGBA);
  CImage2DTiler tiler(small);
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  EXPECT_EQ(1u, tiler.tileCount());
  CImage2D tile = ValueOf(tiler.tileAt(0, 0));
  EXPECT_EQ(256u, tile.widthInPixel());
  EXPECT_EQ(100u, tile.effectiveWidth());
  EXPECT_TRUE(IsOpaqueBlack(Pixel(tile, 100, 100)));
  EXPECT_FALSE(IsOpaqueBlack(Pixel(tile, 99, 99)));
}

TEST_F(AccImage2DTiler, TileLookupErrors) {
  CImage2DTiler tiler(Scene());
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  EXPECT_EQ("Row outside boundaries", ErrorOf(tiler.tileAt(3, 0)));
  EXPECT_EQ("Column outside boundaries", ErrorOf(tiler.tileAt(0, 4)));
  tiler.setImage(Scene());
  EXPECT_EQ(12u, tiler.tileCount());
  EXPECT_EQ("Tile is invalid", ErrorOf(tiler.tileAt(1, 1)));
  EXPECT_REPORT_COND((void)tiler.tileInfoAt(3, 0), "Invalid index value", "szIdx >= m_szNumTiles");
  // A NIL image answers the invalid record, whatever the index.
  CImage2DTiler empty;
  EXPECT_EQ(CI2DTile::kINVID, empty.tileInfoAt(5, 5).szIndex);
  EXPECT_EQ(CI2DTile::kINVID, empty.tileInfoAtIndex(0).szIndex);
  EXPECT_EQ(0xFFFFFFFFu, CI2DTile::kINVID);
}

TEST_F(AccImage2DTiler, PointLookup) {
  CImage2DTiler tiler(Scene());
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  struct Case {
    float x, y;
    uint64_t column, row;
  } cases[] = {
      {0, 0, 1, 1},          // edge of records 5 and 6: the lower index wins
      {-512, -384, 0, 0},    // first corner
      {511.5f, 383, 3, 2},   // inside the last tile
      {300, -100, 3, 1},     // inside row 1, column 3
      {600, 0, 0, 0},        // outside the grid
      {-513, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const tqmath::Vec<uint64_t, 2> cell = tiler.tilePointFromPoint({c.x, c.y});
    EXPECT_EQ(c.column, cell.x()) << c.x << "," << c.y;
    EXPECT_EQ(c.row, cell.y()) << c.x << "," << c.y;
  }
  CImage2D tile = ValueOf(tiler.tileAtPoint({300, -100}));
  EXPECT_EQ(768u, tile.tileX());
  EXPECT_EQ(256u, tile.tileY());
}

TEST_F(AccImage2DTiler, WholeImageReductions) {
  CImage2D scene = Scene();
  CImage2DTiler tiler(scene);
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  struct Case {
    double scale;
    uint64_t w, h;
  } cases[] = {{1 / 3.0, 334, 200}, {0.5, 500, 300}, {1.5, 1000, 600}, {0.001, 1, 1}};
  for (const Case& c : cases) {
    CImage2D out = tiler.asyncScaled(c.scale, tqacc::kSCALING_FAST).get();
    ASSERT_FALSE(out.isNIL()) << c.scale;
    EXPECT_EQ(c.w, out.widthInPixel()) << c.scale;
    EXPECT_EQ(c.h, out.heightInPixel()) << c.scale;
  }
  EXPECT_TRUE(IsScenePixel(Pixel(tiler.asyncScaled(0.001, tqacc::kSCALING_FAST).get(), 0, 0), 0, 0));
  // Fast reduction by 2 keeps the top-left sample of each block.
  CImage2D half = tiler.asyncScaled(0.5, tqacc::kSCALING_FAST).get();
  EXPECT_TRUE(IsScenePixel(Pixel(half, 10, 7), 20, 14));
  // Scale 1 hands out the image itself.
  EXPECT_EQ(Pixel(scene, 0, 0), Pixel(tiler.asyncScaled(1.0, tqacc::kSCALING_LINEAR).get(), 0, 0));
  for (double scale : {3.0, 0.0, -0.5, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_TRUE(tiler.asyncScaled(scale, tqacc::kSCALING_FAST).get().isNIL()) << scale;
}

TEST_F(AccImage2DTiler, TileReductions) {
  CImage2DTiler tiler(Scene());
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));
  struct Case {
    double scale;
    uint64_t side;
  } cases[] = {{0.3, 76}, {0.5, 128}, {1.0, 256}, {0.25, 64}};
  for (const Case& c : cases) {
    std::future<CImage2D> future = tiler.asyncScaledTileAt(1, 2, c.scale, tqacc::kSCALING_LINEAR);
    ASSERT_TRUE(future.valid()) << c.scale;
    CImage2D out = future.get();
    EXPECT_EQ(c.side, out.widthInPixel()) << c.scale;
    EXPECT_EQ(c.side, out.heightInPixel()) << c.scale;
  }
  // 76 x 76 is the top-left part of the reduction by 3 (86 x 86): sample (15, 15) of the tile.
  CImage2D third = tiler.asyncScaledTileAt(1, 2, 0.3, tqacc::kSCALING_FAST).get();
  EXPECT_TRUE(IsScenePixel(Pixel(third, 5, 5), 527, 271));
  EXPECT_TRUE(IsScenePixel(Pixel(third, 75, 75), 512 + 225, 256 + 225));
  for (double scale : {1.5, 0.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(tiler.asyncScaledTileAt(1, 2, scale, tqacc::kSCALING_FAST).valid()) << scale;
  EXPECT_FALSE(tiler.asyncScaledTileAt(3, 0, 0.5, tqacc::kSCALING_FAST).valid());
  CImage2D byPoint = tiler.asyncScaledTileAt(tqmath::Vec<float, 2>{300, -100}, 0.5, tqacc::kSCALING_FAST).get();
  EXPECT_TRUE(IsScenePixel(Pixel(byPoint, 1, 1), 770, 258));
}

uint64_t CountFiles(const std::string& folder, const std::string& suffix) {
  uint64_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tiler-cache", 0) == 0 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  }
  return n;
}

TEST_F(AccImage2DTiler, DiskCacheWritesOneRasterPerReduction) {
  const std::string folder = tqtest::TempDir();
  Globals().set<std::string>("working_dir", folder);
  CImage2DTiler tiler(Scene());
  ASSERT_TRUE(ValueOf(tiler.divideInTiles(256, 256)));

  Globals().set<std::string>("acc.tiler.use_disk_cache", "yes");
  EXPECT_FALSE(tiler.asyncScaled(0.5, tqacc::kSCALING_FAST).get().isNIL());
  EXPECT_EQ(0u, CountFiles(folder, ".tgx"));

  Globals().set<std::string>("acc.tiler.use_disk_cache", "YES");
  CImage2D whole = tiler.asyncScaled(0.5, tqacc::kSCALING_FAST).get();
  CImage2D tile = tiler.asyncScaledTileAt(0, 0, 0.5, tqacc::kSCALING_FAST).get();
  Globals().set<std::string>("acc.tiler.use_disk_cache", "1");
  CImage2D again = tiler.asyncScaled(0.25, tqacc::kSCALING_FAST).get();
  EXPECT_EQ(500u, whole.widthInPixel());
  EXPECT_EQ(128u, tile.widthInPixel());
  EXPECT_EQ(250u, again.widthInPixel());
  EXPECT_TRUE(IsScenePixel(Pixel(whole, 3, 4), 6, 8));
  EXPECT_EQ(3u, CountFiles(folder, ".tgx"));
  EXPECT_EQ(3u, CountFiles(folder, ".tgx.info"));
}

}  // namespace
