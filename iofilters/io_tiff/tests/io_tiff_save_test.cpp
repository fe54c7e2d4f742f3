// Saving through the image saver: the pixels and sample layout of each pixel type as tiffdump
// and gdal read them, the strip layout, GeoTIFF output and the property copy.
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

tqacc::CImage2D Filled(uint32_t w, uint32_t h, tqacc::PixelType type, uint16_t depth = 0, uint16_t sampleBits = 0) {
  tqacc::CImage2D::Info info = tqacctest::InfoOf(w, h, type);
  info.uDepthInBytes = depth;
  info.uDepthInBits = uint16_t(8 * depth);
  info.uSampleSizeInBits = sampleBits;
  tqacc::CImage2D image = ValueOf(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__));
  if (image.isNIL()) return image;
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  for (uint32_t y = 0; y < h; ++y) {
    const std::string row = Pattern(rowBytes, y + 3);
    std::memcpy(writer.unsafeScanlineAt(0, y), row.data(), rowBytes);
  }
  return image;
}

tqcore::CExpected<bool> Save(const std::string& path, const tqacc::CImage2D& image) {
  return tqacc::CImage2DSaver::Save(path.c_str(), image, tqcore::CProperties());
}

// The value list tiffdump prints for a tag ("1<8>" gives "8").
std::string DumpValue(const std::string& dump, const std::string& tag) {
  std::vector<std::string> g;
  if (!tqtest::RegexSearch(dump, tag + R"( \(\d+\) \w+ \(\d+\) \d+<([^>]*)>)", &g)) return "?";
  return g[1];
}

std::string Swapped(const std::string& bytes, int pixel, const std::vector<int>& order) {
  std::string out(bytes.size(), '\0');
  for (size_t p = 0; p < bytes.size(); p += pixel)
    for (int i = 0; i < pixel; ++i) out[p + i] = bytes[p + order[i]];
  return out;
}

using TiffSave = TiffPlugin;

TEST_F(TiffSave, PixelTypesAsTiffdumpAndGdalReadThem) {
  TQIOTIFF_NEED("gdal_translate");
  const struct {
    const char* name;
    tqacc::CImage2D image;
    const char* spp;
    const char* bps;
    const char* format;
    const char* photometric;
    std::vector<int> order;  // source byte of each byte of a pixel in the file
  } cases[] = {
      {"gray16", Filled(33, 17, tqacc::GRAY16), "1", "16", "1", "1", {}},
      {"rgb24", Filled(33, 17, tqacc::RGB24), "3", "8 8 8", "1 1 1", "2", {}},
      {"bgr24", Filled(33, 17, tqacc::BGR24), "3", "8 8 8", "1 1 1", "2", {2, 1, 0}},
      {"rgba", Filled(33, 17, tqacc::RGBA), "4", "8 8 8 8", "1 1 1 1", "2", {}},
      {"abgr", Filled(33, 17, tqacc::ABGR), "4", "8 8 8 8", "1 1 1 1", "2", {3, 2, 1, 0}},
      {"real64", Filled(9, 5, tqacc::REAL64), "1", "64", "3", "1", {}},
      {"lynf32_5", Filled(21, 13, tqacc::LYNF32, 20, 32), "5", "32 32 32 32 32", "3 3 3 3 3", "1", {}},
      {"lynu08_3", Filled(21, 13, tqacc::LYNU08, 3, 8), "3", "8 8 8", "1 1 1", "1", {}},
      {"cpxf32", Filled(21, 13, tqacc::CPXF32), "2", "32 32", "6 6", "1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.image.isNIL());
    const std::string path = Path(std::string(c.name) + ".tif");
    ASSERT_EQ("", ErrorOf(Save(path, c.image)));
    const std::string dump = ToolOut({"/usr/bin/tiffdump", path});
    EXPECT_EQ(c.spp, DumpValue(dump, "SamplesPerPixel"));
    EXPECT_EQ(c.bps, DumpValue(dump, "BitsPerSample"));
    EXPECT_EQ(c.format, DumpValue(dump, "SampleFormat"));
    EXPECT_EQ(c.photometric, DumpValue(dump, "Photometric"));
    EXPECT_EQ("1", DumpValue(dump, "Compression"));
    EXPECT_EQ("TqOrvantis, Acc 9.12.0", DumpValue(dump, "Software").substr(0, 22));
    const std::string ours = Bytes(c.image);
    const std::string expected = c.order.empty() ? ours : Swapped(ours, int(c.order.size()), c.order);
    EXPECT_TRUE(expected == GdalPixels(path)) << "gdal reads other pixels";
  }
}

TEST_F(TiffSave, AtMostTenStrips) {
  const struct {
    uint32_t height;
    const char* rows;
  } cases[] = {{10, "1"}, {11, "2"}, {1001, "101"}, {1, "1"}};
  for (const auto& c : cases) {
    const std::string path = Path("h" + std::to_string(c.height) + ".tif");
    ASSERT_EQ("", ErrorOf(Save(path, Filled(3, c.height, tqacc::GRAY8))));
    EXPECT_EQ(c.rows, DumpValue(ToolOut({"/usr/bin/tiffdump", path}), "RowsPerStrip")) << c.height;
  }
}

TEST_F(TiffSave, PixelScaleAloneMakesAWgs84DegreesGeoTiff) {
  TQIOTIFF_NEED("listgeo");
  tqacc::CImage2D image = Filled(20, 10, tqacc::GRAY8);
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<double>>(image.properties(), "TIFFTAG_GEOPIXELSCALE", {0.5, 0.25, 0})));
  const std::string path = Path("scale_only.tif");
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(Save(path, image)));
  const std::string geo = ToolOut({"/usr/bin/listgeo", path});
  for (const char* line : {"GTModelTypeGeoKey (Short,1): ModelTypeGeographic", "GeographicTypeGeoKey (Short,1): GCS_WGS_84",
                           "GeogAngularUnitsGeoKey (Short,1): Angular_Degree", "ModelPixelScaleTag (1,3)"})
    EXPECT_NE(std::string::npos, geo.find(line)) << line << "\n" << geo;
  for (const char* absent : {"ModelTiepointTag", "GeogSemiMajorAxisGeoKey", "GeogInvFlatteningGeoKey"})
    EXPECT_EQ(std::string::npos, geo.find(absent)) << absent;
  EXPECT_NE(std::string::npos, console.errText.find("[IO TIFF SAVER] GeoTIFF enabled.\n"));
  EXPECT_NE(std::string::npos, console.errText.find("[IO TIFF SAVER] GEOTAG \"ProjectedCSTypeGeoKey\" NOT IN IMAGE.\n"));
}

TEST_F(TiffSave, WithoutModelTagsGeoKeysAreNotWritten) {
  tqacc::CImage2D image = Filled(20, 10, tqacc::GRAY8);
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(image.properties(), "GTModelTypeGeoKey", "ModelTypeProjected")));
  const std::string path = Path("plain.tif");
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(Save(path, image)));
  EXPECT_EQ(0u, console.errText.find("[IO TIFF SAVER] Detecting ELEMENTS relevant for GEOTIFF...\n"));
  EXPECT_EQ(std::string::npos, console.errText.find("GEOTAG"));
  EXPECT_EQ(std::string::npos, ToolOut({"/usr/bin/tiffdump", path}).find("34735"));
}

TEST_F(TiffSave, GeoKeyPropertiesByNameNumberOrRefusal) {
  TQIOTIFF_NEED("listgeo");
  tqacc::CImage2D image = Filled(20, 10, tqacc::GRAY8);
  auto& pro = image.properties();
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<double>>(pro, "TIFFTAG_GEOPIXELSCALE", {30, 30, 0})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<double>>(pro, "TIFFTAG_GEOTIEPOINTS", {0, 0, 0, 500000, 4000000, 0})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "GTModelTypeGeoKey", "ModelTypeProjected")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint16_t>(pro, "ProjectedCSTypeGeoKey", 32633)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "GTRasterTypeGeoKey", "NoSuchCode")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint32_t>(pro, "VerticalUnitsGeoKey", 9001)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "PCSCitationGeoKey", "a citation")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<double>(pro, "ProjFalseEastingGeoKey", 500000.0)));
  const std::string path = Path("keys.tif");
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(Save(path, image)));
  const std::string geo = ToolOut({"/usr/bin/listgeo", "-no_norm", path});
  for (const char* line : {"GTModelTypeGeoKey (Short,1): ModelTypeProjected", "ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N",
                           "GTRasterTypeGeoKey (Short,1): Undefined", "PCSCitationGeoKey (Ascii,11): \"a citation\"",
                           "ProjFalseEastingGeoKey (Double,1): 500000", "ModelTiepointTag (2,3)"})
    EXPECT_NE(std::string::npos, geo.find(line)) << line << "\n" << geo;
  EXPECT_EQ(std::string::npos, geo.find("VerticalUnitsGeoKey"));
  const std::string& err = console.errText;
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] ERROR ON VerticalUnitsGeoKey, E=")) << err;
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] >>>> GEO \"VerticalUnitsGeoKey\" SET FAILED\n"));
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] Set GEOKEY \"ProjectedCSTypeGeoKey\" to VALUE 32633\n"));
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] Set GEOKEY \"ProjFalseEastingGeoKey\" to VALUE 500000.000000000000\n"));
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] >>>> GEO \"GTModelTypeGeoKey\" SET OK\n"));
}

TEST_F(TiffSave, FieldPropertiesInLibtiffsFormOnly) {
  tqacc::CImage2D image = Filled(12, 6, tqacc::GRAY8);
  auto& pro = image.properties();
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "TIFFTAG_IMAGEDESCRIPTION", "a description")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "TIFFTAG_SOFTWARE", "not ours")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint32_t>(pro, "TIFFTAG_IMAGEWIDTH", 999)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint16_t>(pro, "TIFFTAG_PAGENUMBER", 2)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint16_t>(pro, "TIFFTAG_COLORMAP", 1)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint16_t>(pro, "TIFFTAG_TILEWIDTH", 16)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<float>(pro, "TIFFTAG_XRESOLUTION", 96.5f)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint16_t>(pro, "TIFFTAG_RESOLUTIONUNIT", RESUNIT_INCH)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<uint64_t>>(pro, "TIFFTAG_STRIPOFFSETS", {1, 2, 3})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "TIFFTAG_ARTIST", std::string())));
  const std::string path = Path("fields.tif");
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(Save(path, image)));
  const std::string& err = console.errText;
  const struct {
    const char* name;
    const char* result;  // nullptr: no result line at all
  } lines[] = {{"TIFFTAG_IMAGEDESCRIPTION", "OK"}, {"TIFFTAG_PAGENUMBER", "FAILED"}, {"TIFFTAG_COLORMAP", "FAILED"},
               {"TIFFTAG_XRESOLUTION", "OK"},      {"TIFFTAG_RESOLUTIONUNIT", "OK"}, {"TIFFTAG_SOFTWARE", nullptr},
               {"TIFFTAG_IMAGEWIDTH", nullptr},    {"TIFFTAG_TILEWIDTH", nullptr},   {"TIFFTAG_STRIPOFFSETS", nullptr}};
  for (const auto& l : lines) {
    const std::string prefix = std::string("[IO TIFF SAVER] >>>> \"") + l.name + "\" SET ";
    if (nullptr == l.result)
      EXPECT_EQ(std::string::npos, err.find(prefix)) << l.name;
    else
      EXPECT_NE(std::string::npos, err.find(prefix + l.result + "\n")) << l.name << "\n" << err;
  }
  EXPECT_NE(std::string::npos, err.find("[IO TIFF SAVER] TIFFSetField(\"TIFFTAG_IMAGEDESCRIPTION\") [STRING]...\n"));
  const std::string dump = ToolOut({"/usr/bin/tiffdump", path});
  EXPECT_EQ("12", DumpValue(dump, "ImageWidth"));
  EXPECT_EQ("a description", DumpValue(dump, "ImageDescription").substr(0, 13));
  EXPECT_EQ("TqOrvantis", DumpValue(dump, "Software").substr(0, 10));
  const tqacc::CImage2D back = ValueOf(LoadImage(path));
  EXPECT_FLOAT_EQ(96.5f, Prop<float>(back, "TIFFTAG_XRESOLUTION"));
  EXPECT_EQ(Bytes(image), Bytes(back));
}

TEST_F(TiffSave, ANilImageLeavesAnExistingFileAsItWas) {
  const std::string path = Path("existing.tif");
  tqtest::WriteFile(path, "previous content");
  const tqacc::CImage2D nil;
  EXPECT_EQ("Input image is NIL", ErrorOf(tqiotiffex::TqTIFF_Save(path.c_str(), nil, tqcore::CProperties())));
  EXPECT_EQ("previous content", tqtest::ReadFile(path));
  uint64_t files = 0;
  for (const auto& e : fs::directory_iterator(tqtest::TempDir())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1u, files) << "a temporary file was left behind";
  EXPECT_EQ("Could not open file for writing",
            ErrorOf(tqiotiffex::TqTIFF_Save((Path("no/such/folder") + "/x.tif").c_str(), Filled(2, 2, tqacc::GRAY8),
                                            tqcore::CProperties())));
  EXPECT_REPORT_COND((void)tqiotiffex::TqTIFF_Save(nullptr, nil, tqcore::CProperties()), "Input filename is NULL",
                     "nullptr == pStrFN");
}

TEST_F(TiffSave, LoadedFilesSaveAgain) {
  TQIOTIFF_NEED("gdal_translate");
  SDir tiled = Dir(300, 200);
  tiled.tileWidth = tiled.tileLength = 64;
  SDir palette = Dir(30, 20);
  palette.photometric = PHOTOMETRIC_PALETTE;
  const struct {
    const char* name;
    SDir dir;
  } cases[] = {{"tiled", tiled}, {"strips", Dir(50, 40, 1, 16)}, {"palette", palette}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Path(std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiff(source, {c.dir}));
    const tqacc::CImage2D image = ValueOf(LoadImage(source));
    const std::string copy = Path(std::string(c.name) + "_copy.tif");
    ASSERT_EQ("", ErrorOf(Save(copy, image)));
    EXPECT_TRUE(c.dir.pixels == GdalPixels(copy));
  }
}

TEST_F(TiffSave, SharedRgbSampleKeepsItsGeoreferencing) {
  TQIOTIFF_NEED("gdalinfo");
  TQIOTIFF_SHARED(source, "tiff/RGB.byte.tif");
  const tqacc::CImage2D image = ValueOf(LoadImage(source));
  const std::string copy = Path("rgb_copy.tif");
  ASSERT_EQ("", ErrorOf(Save(copy, image)));
  const std::string info = ToolOut({"/usr/bin/gdalinfo", "-checksum", copy});
  for (const char* line : {"Size is 791, 718", "Origin = (101985.000000000000000,2826915.000000000000000)",
                           "Pixel Size = (300.037926675094809,-300.041782729804993)", "ID[\"EPSG\",32618]]",
                           "Checksum=25420", "Checksum=29131", "Checksum=37860"})
    EXPECT_NE(std::string::npos, info.find(line)) << line << "\n" << info;
}

}  // namespace
