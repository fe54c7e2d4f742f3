// Tags and GeoKeys as typed image properties, checked against tiffinfo and gdalinfo.
#include <cstdlib>
#include <string>
#include <vector>

#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

// tiffinfo -s: the strip or tile offsets and byte counts of the first directory.
struct SLayoutTable {
  uint64_t count = 0;
  std::vector<uint64_t> offsets, bytes;
};
SLayoutTable TiffinfoLayout(const std::string& path) {
  SLayoutTable t;
  const std::string text = ToolOut({"/usr/bin/tiffinfo", "-s", path});
  std::vector<std::string> groups;
  if (tqtest::RegexSearch(text, R"(\n\s*(\d+) (Strips|Tiles):)", &groups)) t.count = std::stoull(groups[1]);
  size_t at = text.find(groups.empty() ? "\x01" : groups[2] + ":");
  for (const std::string& line : tqtest::RegexSplit(text.substr(at == std::string::npos ? text.size() : at), "\n")) {
    std::vector<std::string> g;
    if (tqtest::RegexMatch(line, R"(\s*\d+: \[\s*(\d+),\s*(\d+)\])", &g)) {
      t.offsets.push_back(std::stoull(g[1]));
      t.bytes.push_back(std::stoull(g[2]));
    }
  }
  return t;
}

// gdalinfo's geotransform (origin x, pixel width, row rotation, origin y, column rotation,
// pixel height).
std::vector<double> GdalGeoTransform(const std::string& path) {
  const std::string text = ToolOut({"/usr/bin/gdalinfo", "-json", path});
  std::vector<std::string> g;
  std::vector<double> out;
  if (!tqtest::RegexSearch(text, R"("geoTransform":\s*\[([^\]]*)\])", &g)) return out;
  for (const std::string& v : tqtest::RegexSplit(g[1], ",")) out.push_back(std::strtod(v.c_str(), nullptr));
  return out;
}

using TiffAttributes = TiffPlugin;

TEST_F(TiffAttributes, StripAndTileCountsAndArraysAsTiffinfo) {
  TQIOTIFF_NEED("tiffinfo");
  SDir striped = Dir(100, 1000);
  striped.rowsPerStrip = 64;
  SDir tiled = Dir(1000, 800);
  tiled.tileWidth = tiled.tileLength = 256;
  const struct {
    const char* name;
    SDir dir;
    uint32_t strips, tiles;
    const char* offsets;
    const char* counts;
    const char* absent;
  } cases[] = {{"striped", striped, 16, 0, "TIFFTAG_STRIPOFFSETS", "TIFFTAG_STRIPBYTECOUNTS", "TIFFTAG_TILEOFFSETS"},
               {"tiled", tiled, 0, 16, "TIFFTAG_TILEOFFSETS", "TIFFTAG_TILEBYTECOUNTS", "TIFFTAG_STRIPOFFSETS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiff(path, {c.dir}));
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    EXPECT_EQ(TypeId<uint32_t>(), PropType(image, "StripsPerImage"));
    EXPECT_EQ(c.strips, Prop<uint32_t>(image, "StripsPerImage", 99));
    EXPECT_EQ(c.tiles, Prop<uint32_t>(image, "TilesPerImage", 99));
    const SLayoutTable oracle = TiffinfoLayout(path);
    EXPECT_EQ(16u, oracle.count);
    EXPECT_EQ(oracle.offsets, Prop<std::vector<uint64_t>>(image, c.offsets));
    EXPECT_EQ(oracle.bytes, Prop<std::vector<uint64_t>>(image, c.counts));
    EXPECT_FALSE(image.properties().contains(c.absent));
  }
}

TEST_F(TiffAttributes, ValuesStoredWithTheirTypes) {
  TQIOTIFF_NEED("tiffinfo");
  const std::string path = Path("tags.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.5);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.25);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_PAGENUMBER, 3, 7);
  TIFFSetField(tif, TIFFTAG_SOFTWARE, "fixture writer");
  TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, 7.0);
  std::vector<uint16_t> map(3 * 256, 0x1234);
  TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  const std::string row(8, '\x05');
  for (uint32_t y = 0; y < 4; ++y) TIFFWriteScanline(tif, const_cast<char*>(row.data()), y, 0);
  TIFFClose(tif);
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(TypeId<uint32_t>(), PropType(image, "TIFFTAG_IMAGEWIDTH"));
  EXPECT_EQ(8u, Prop<uint32_t>(image, "TIFFTAG_IMAGEWIDTH"));
  EXPECT_EQ(TypeId<uint16_t>(), PropType(image, "TIFFTAG_BITSPERSAMPLE"));
  EXPECT_EQ(8u, Prop<uint16_t>(image, "TIFFTAG_BITSPERSAMPLE"));
  EXPECT_EQ("fixture writer", Prop<std::string>(image, "TIFFTAG_SOFTWARE"));
  // Float and double tags hold their true values; pointer-only tags hold nothing.
  const std::string info = ToolOut({"/usr/bin/tiffinfo", path});
  EXPECT_NE(std::string::npos, info.find("Resolution: 72.5, 300.25")) << info;
  EXPECT_EQ(TypeId<float>(), PropType(image, "TIFFTAG_XRESOLUTION"));
  EXPECT_FLOAT_EQ(72.5f, Prop<float>(image, "TIFFTAG_XRESOLUTION"));
  EXPECT_FLOAT_EQ(300.25f, Prop<float>(image, "TIFFTAG_YRESOLUTION"));
  EXPECT_EQ(TypeId<double>(), PropType(image, "TIFFTAG_SMINSAMPLEVALUE"));
  EXPECT_DOUBLE_EQ(7.0, Prop<double>(image, "TIFFTAG_SMINSAMPLEVALUE"));
  EXPECT_EQ(3u, Prop<uint16_t>(image, "TIFFTAG_PAGENUMBER"));
  EXPECT_FALSE(image.properties().contains("TIFFTAG_COLORMAP"));
  EXPECT_EQ(PHOTOMETRIC_PALETTE, Prop<uint16_t>(image, "TIFFTAG_PHOTOMETRIC"));
}

TEST_F(TiffAttributes, SharedTagNumbersFillBothNames) {
  const std::string path = Path("fax.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t(GROUP3OPT_FILLBITS));
  const char row[2] = {char(0xF0), 0x0F};
  for (uint32_t y = 0; y < 2; ++y) ASSERT_EQ(1, TIFFWriteScanline(tif, const_cast<char*>(row), y, 0));
  TIFFClose(tif);
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(GROUP3OPT_FILLBITS, Prop<uint16_t>(image, "TIFFTAG_GROUP3OPTIONS"));
  EXPECT_EQ(GROUP3OPT_FILLBITS, Prop<uint16_t>(image, "TIFFTAG_T4OPTIONS"));
  EXPECT_EQ(std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 16),
            Bytes(image).substr(0, 16));
}

TEST_F(TiffAttributes, GeoTagsAndKeysAsGdalSeesThem) {
  TQIOTIFF_NEED("gdal_translate");
  const std::string source = Path("plain.tif");
  ASSERT_TRUE(WriteTiff(source, {Dir(40, 30)}));
  const std::string path = Path("utm.tif");
  const auto r = tqtest::RunProcess({"/usr/bin/gdal_translate", "-q", "-a_srs", "EPSG:32618", "-a_ullr", "101985",
                                     "2826915", "102385", "2826615", source, path});
  ASSERT_EQ(0, r.exitCode) << r.err;
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  const std::vector<double> gt = GdalGeoTransform(path);
  ASSERT_EQ(6u, gt.size());
  EXPECT_EQ(TypeId<std::vector<double>>(), PropType(image, "TIFFTAG_GEOPIXELSCALE"));
  const auto scale = Prop<std::vector<double>>(image, "TIFFTAG_GEOPIXELSCALE");
  const auto tie = Prop<std::vector<double>>(image, "TIFFTAG_GEOTIEPOINTS");
  ASSERT_EQ(3u, scale.size());
  ASSERT_EQ(6u, tie.size());
  EXPECT_DOUBLE_EQ(gt[1], scale[0]);
  EXPECT_DOUBLE_EQ(-gt[5], scale[1]);
  EXPECT_DOUBLE_EQ(gt[0], tie[3]);
  EXPECT_DOUBLE_EQ(gt[3], tie[4]);
  EXPECT_EQ("ModelTypeProjected", Prop<std::string>(image, "GTModelTypeGeoKey"));
  EXPECT_EQ("RasterPixelIsArea", Prop<std::string>(image, "GTRasterTypeGeoKey"));
  EXPECT_EQ(TypeId<uint16_t>(), PropType(image, "ProjectedCSTypeGeoKey"));
  EXPECT_EQ(32618u, Prop<uint16_t>(image, "ProjectedCSTypeGeoKey"));
  EXPECT_EQ(TypeId<std::string>(), PropType(image, "GTCitationGeoKey"));
  EXPECT_NE(std::string::npos, Prop<std::string>(image, "GTCitationGeoKey").find("UTM zone 18N"));
  EXPECT_FALSE(image.properties().contains("VerticalUnitsGeoKey"));
}

TEST_F(TiffAttributes, SharedRgbSampleAsTiffinfoAndGdalinfo) {
  TQIOTIFF_NEED("gdalinfo");
  TQIOTIFF_SHARED(path, "tiff/RGB.byte.tif");
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  const std::vector<double> gt = GdalGeoTransform(path);
  ASSERT_EQ(6u, gt.size());
  const auto scale = Prop<std::vector<double>>(image, "TIFFTAG_GEOPIXELSCALE");
  const auto tie = Prop<std::vector<double>>(image, "TIFFTAG_GEOTIEPOINTS");
  ASSERT_EQ(3u, scale.size());
  ASSERT_EQ(6u, tie.size());
  EXPECT_NEAR(gt[1], scale[0], 1e-9);
  EXPECT_NEAR(-gt[5], scale[1], 1e-9);
  EXPECT_NEAR(gt[0], tie[3], 1e-6);
  EXPECT_NEAR(gt[3], tie[4], 1e-6);
  EXPECT_EQ("ModelTypeProjected", Prop<std::string>(image, "GTModelTypeGeoKey"));
  EXPECT_EQ(32618u, Prop<uint16_t>(image, "ProjectedCSTypeGeoKey"));
  EXPECT_EQ(791u, Prop<uint32_t>(image, "TIFFTAG_IMAGEWIDTH"));
  const SLayoutTable oracle = TiffinfoLayout(path);
  EXPECT_EQ(oracle.count, Prop<uint32_t>(image, "StripsPerImage"));
  EXPECT_EQ(oracle.offsets, Prop<std::vector<uint64_t>>(image, "TIFFTAG_STRIPOFFSETS"));
}

}  // namespace
