// The "TIFF" coordinate converter: row/column to latitude/longitude of GeoTIFFs opened as
// hierarchical data, by transformation matrix (gdaltransform as oracle) or UTM tie point and
// scale (GeoConvert as oracle, through a stand-in for the geodetic engine's operation).
#include <GeographicLib/UTMUPS.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "acc_coord_conv_ref.h"
#include "acc_hd_loader_ref.h"
#include "acc_service_registry_fastlet.h"
#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;
using Point = tqacc::CCoordConv::Point;
using UtmOperation = std::function<tqcore::CExpected<bool>(const tqmath::Vec<double, 4>&, tqmath::Vec<double, 3>&)>;

struct SGeo {
  int model = 0;  // GTModelTypeGeoKey; 0: none
  std::string ascii;
  std::vector<double> tie, scale, matrix;
};

// A 32 x 16 GRAY8 GeoTIFF written with libtiff and libgeotiff.
void WriteGeoTiff(const std::string& path, const SGeo& g) {
  TIFF* tif = XTIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 32u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16u);
  if (!g.tie.empty()) TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, int(g.tie.size()), g.tie.data());
  if (!g.scale.empty()) TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, int(g.scale.size()), g.scale.data());
  if (!g.matrix.empty()) TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, int(g.matrix.size()), g.matrix.data());
  GTIF* keys = GTIFNew(tif);
  if (0 != g.model) GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, g.model);
  if (2 == g.model) GTIFKeySet(keys, GeographicTypeGeoKey, TYPE_SHORT, 1, int(GCS_WGS_84));
  if (!g.ascii.empty()) GTIFKeySet(keys, GTCitationGeoKey, TYPE_ASCII, 0, g.ascii.c_str());
  GTIFWriteKeys(keys);
  GTIFFree(keys);
  const std::string row(32, '\x07');
  for (uint32_t y = 0; y < 16; ++y) TIFFWriteScanline(tif, const_cast<char*>(row.data()), y, 0);
  XTIFFClose(tif);
}

// Stand-in for the geodetic engine's operation, over GeographicLib; remembers its last input.
class TiffCoordConv : public TiffPlugin {
 protected:
  void SetUp() override {
    TiffPlugin::SetUp();
    auto& ops = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    UtmOperation op = [this](const tqmath::Vec<double, 4>& utm, tqmath::Vec<double, 3>& llh) -> tqcore::CExpected<bool> {
      m_lastUtm = utm;
      double lat = 0, lon = 0;
      GeographicLib::UTMUPS::Reverse(int(utm.m_v[2]), 0.0 == utm.m_v[3], utm.m_v[0], utm.m_v[1], lat, lon);
      llh = tqmath::Vec<double, 3>{lat, lon, 0.0};
      return true;
    };
    (void)ErrorOf(ops.fastletAdd<UtmOperation>("COORD_CONV_DEFAULT::UTM2LATLONH", op, "test"));
  }
  void TearDown() override {
    auto& ops = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    (void)ErrorOf(ops.fastletRemove("COORD_CONV_DEFAULT::UTM2LATLONH"));
    TiffPlugin::TearDown();
  }
  // Opens the file as hierarchical data and builds a row/column converter on it.
  tqcore::CExpected<tqacc::CCoordConvRef> Converter(const std::string& path, tqacc::CCoordConv::Type type =
                                                                              tqacc::CCoordConv::kRowCol2LatLonH) {
    m_ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kDEFERRED, nullptr));
    tqcore::CProperties pro;
    (void)tqcore::PSet<uint32_t>(pro, "hd_loader_id", m_ref.id());
    return tqacc::CCoordConvRef::Create(type, pro, "TIFF");
  }
  static Point At(double row, double column) {
    Point p{};
    p.m_v[0] = row;
    p.m_v[1] = column;
    return p;
  }
  tqacc::CHDLoaderRef m_ref;
  tqmath::Vec<double, 4> m_lastUtm{0, 0, 0, 0};
};

TEST_F(TiffCoordConv, MatrixFileGivesGdaltransformsLatLon) {
  TQIOTIFF_NEED("gdaltransform");
  const std::string path = Path("matrix.tif");
  WriteGeoTiff(path, {2, "", {}, {}, {0.001, 0.0002, 0, 10, 0.0003, -0.001, 0, 45, 0, 0, 0, 0, 0, 0, 0, 1}});
  tqacc::CCoordConvRef conv = ValueOf(Converter(path));
  ASSERT_FALSE(conv.isNIL());
  std::ostringstream input;
  std::vector<std::pair<double, double>> points;
  uint32_t v = 12345;
  for (int i = 0; i < 20; ++i) {
    v = v * 1103515245u + 12345u;
    const double row = (v >> 8) % 1600 / 100.0;
    v = v * 1103515245u + 12345u;
    const double column = (v >> 8) % 3200 / 100.0;
    points.emplace_back(row, column);
    input.precision(17);
    input << column << " " << row << "\n";
  }
  const auto r = tqtest::RunProcess({"/usr/bin/gdaltransform", "-output_xy", path}, {}, input.str());
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::istringstream out(r.out);
  for (const auto& [row, column] : points) {
    double lon = 0, lat = 0;
    out >> lon >> lat;
    const Point llh = conv.convert(At(row, column));
    EXPECT_NEAR(lat, llh.m_v[0], 1e-9) << row << " " << column;
    EXPECT_NEAR(lon, llh.m_v[1], 1e-9) << row << " " << column;
    EXPECT_EQ(0.0, llh.m_v[2]);
  }
  conv.destroy();
}

TEST_F(TiffCoordConv, UtmTiePointAndScaleAsGeoConvert) {
  TQIOTIFF_NEED("GeoConvert");
  const struct {
    const char* name;
    const char* ascii;
    const char* zone;
  } cases[] = {{"south", "UTM Zone 33, Southern Hemisphere", "33s"}, {"north", "UTM Zone 32, Northern Hemisphere", "32n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    WriteGeoTiff(path, {1, c.ascii, {0, 0, 0, 500000, 4000000, 0}, {10, 10, 0}, {}});
    tqacc::CCoordConvRef conv = ValueOf(Converter(path));
    ASSERT_FALSE(conv.isNIL());
    for (const auto& [row, column] : std::vector<std::pair<double, double>>{{0, 0}, {10, 20}, {15.5, 31.25}}) {
      const double easting = 500000 + column * 10, northing = 4000000 - row * 10;
      const auto r = tqtest::RunProcess({"/usr/bin/GeoConvert", "-p", "9"}, {},
                                        std::string(c.zone) + " " + std::to_string(easting) + " " + std::to_string(northing) + "\n");
      ASSERT_EQ(0, r.exitCode) << r.err;
      double lat = 0, lon = 0;
      std::istringstream(r.out) >> lat >> lon;
      const Point llh = conv.convert(At(row, column));
      EXPECT_NEAR(lat, llh.m_v[0], 1e-7);
      EXPECT_NEAR(lon, llh.m_v[1], 1e-7);
      EXPECT_DOUBLE_EQ(easting, m_lastUtm.m_v[0]);
      EXPECT_DOUBLE_EQ(northing, m_lastUtm.m_v[1]);
      EXPECT_EQ(std::string(c.zone) == "33s" ? 10000000.0 : 0.0, m_lastUtm.m_v[3]);
    }
    conv.destroy();
  }
}

TEST_F(TiffCoordConv, TiePointAtARasterPositionShiftsTheGrid) {
  const std::string path = Path("tie10.tif");
  WriteGeoTiff(path, {1, "UTM Zone 33, Northern Hemisphere", {10, 10, 0, 500000, 4000000, 0}, {10, 20, 0}, {}});
  tqacc::CCoordConvRef conv = ValueOf(Converter(path));
  (void)conv.convert(At(10, 10));
  EXPECT_DOUBLE_EQ(500000, m_lastUtm.m_v[0]);
  EXPECT_DOUBLE_EQ(4000000, m_lastUtm.m_v[1]);
  EXPECT_DOUBLE_EQ(33, m_lastUtm.m_v[2]);
  (void)conv.convert(At(0, 0));
  EXPECT_DOUBLE_EQ(500000 - 100, m_lastUtm.m_v[0]);
  EXPECT_DOUBLE_EQ(4000000 + 200, m_lastUtm.m_v[1]);
  conv.destroy();
}

TEST_F(TiffCoordConv, BuildErrorsAndZeroConverters) {
  const std::vector<double> tie = {0, 0, 0, 500000, 4000000, 0}, scale = {10, 10, 0};
  const struct {
    const char* name;
    SGeo geo;
    const char* error;  // nullptr: built, converts to zeros
  } cases[] = {
      {"short_matrix", {2, "", {}, {}, std::vector<double>(12, 1.0)}, "TIFFTAG_GEOTRANSMATRIX malformed"},
      {"no_matrix", {2, "", tie, scale, {}}, nullptr},
      {"ascii_without_comma", {1, "WGS 84 / UTM zone 33N|WGS 84|", tie, scale, {}}, "TIFFTAG_GEOASCIIPARAMS malformed"},
      {"two_words", {1, "Transverse Mercator, Northern Hemisphere", tie, scale, {}}, "TIFFTAG_GEOASCIIPARAMS malformed"},
      {"not_utm", {1, "Lambert Conformal Conic, North", tie, scale, {}}, nullptr},
      {"five_tie_values", {1, "UTM Zone 33, Northern Hemisphere", {0, 0, 0, 500000, 4000000}, scale, {}},
       "TIFFTAG_GEOTIEPOINTS malformed"},
      {"no_model_type", {0, "", tie, scale, {}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    WriteGeoTiff(path, c.geo);
    auto exp = Converter(path);
    if (nullptr != c.error) {
      EXPECT_EQ(c.error, ErrorOf(std::move(exp)));
      continue;
    }
    tqacc::CCoordConvRef conv = ValueOf(std::move(exp));
    ASSERT_FALSE(conv.isNIL());
    const Point llh = conv.convert(At(3, 4));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(0.0, llh.m_v[i]);
    conv.destroy();
  }
  // The zone word must begin with a number.
  const std::string bad = Path("zone_x.tif");
  WriteGeoTiff(bad, {1, "UTM Zone X, Northern Hemisphere", tie, scale, {}});
  EXPECT_NE("", ErrorOf(Converter(bad)));
  // Without a loader, and for a conversion the factory does not make.
  EXPECT_EQ("Invalid HD Loader",
            ErrorOf(tqacc::CCoordConvRef::Create(tqacc::CCoordConv::kRowCol2LatLonH, tqcore::CProperties(), "TIFF")));
  EXPECT_EQ("Invalid HD Loader",
            ErrorOf(tqacc::CCoordConvRef::Create(tqacc::CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "TIFF")));
  EXPECT_EQ("Unsupported provider type",
            ErrorOf(tqacc::CCoordConvRef::Create(tqacc::CCoordConv::kCartesian2LatLonH, tqcore::CProperties(), "TIFF")));
  // The reverse direction builds to false on a real loader and converts to zeros.
  const std::string good = Path("good.tif");
  WriteGeoTiff(good, {1, "UTM Zone 33, Northern Hemisphere", tie, scale, {}});
  tqacc::CCoordConvRef reverse = ValueOf(Converter(good, tqacc::CCoordConv::kLatLonH2RowCol));
  ASSERT_FALSE(reverse.isNIL());
  EXPECT_EQ(0.0, reverse.convert(At(45, 10)).m_v[0]);
  reverse.destroy();
}

TEST_F(TiffCoordConv, WithoutTheUtmOperationPointsAreZero) {
  const std::string path = Path("utm.tif");
  WriteGeoTiff(path, {1, "UTM Zone 33, Northern Hemisphere", {0, 0, 0, 500000, 4000000, 0}, {10, 10, 0}, {}});
  tqacc::CCoordConvRef conv = ValueOf(Converter(path));
  auto& ops = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  (void)ErrorOf(ops.fastletRemove("COORD_CONV_DEFAULT::UTM2LATLONH"));
  const Point llh = conv.convert(At(1, 1));
  EXPECT_EQ(0.0, llh.m_v[0]);
  EXPECT_EQ(0.0, llh.m_v[1]);
  conv.destroy();
}

}  // namespace
