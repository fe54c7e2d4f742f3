// The tag table, the GeoKey table and the GeoKey code maps: sizes, the rows callers rely on,
// and the bug reports of misuse.
#include <set>
#include <string>

#include "io_tiff_support.h"

namespace {

using namespace tqiotiffex;

TEST(TiffCodeMaps, EachCodedKeyHasItsWholeList) {
  const struct {
    const char* key;
    uint64_t size;
  } cases[] = {{"GTModelTypeGeoKey", 3},       {"GTRasterTypeGeoKey", 2},     {"GeographicTypeGeoKey", 168},
               {"GeogGeodeticDatumGeoKey", 155}, {"GeogEllipsoidGeoKey", 35}, {"GeogLinearUnitsGeoKey", 15},
               {"GeogAngularUnitsGeoKey", 8},  {"ProjectedCSTypeGeoKey", 0},  {"VerticalUnitsGeoKey", 0}};
  uint64_t total = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(c.size, GeoKeyCodeCount(c.key)) << c.key;
    total += c.size;
  }
  EXPECT_EQ(386u, total);
}

TEST(TiffCodeMaps, LookupsBothWays) {
  const struct {
    const char* key;
    const char* name;
    int value;
  } rows[] = {{"GTModelTypeGeoKey", "ModelTypeProjected", 1},
              {"GTModelTypeGeoKey", "ModelTypeGeographic", 2},
              {"GTModelTypeGeoKey", "ModelTypeGeocentric", 3},
              {"GTRasterTypeGeoKey", "RasterPixelIsArea", 1},
              {"GTRasterTypeGeoKey", "RasterPixelIsPoint", 2},
              {"GeographicTypeGeoKey", "GCS_Adindan", 4201},
              {"GeographicTypeGeoKey", "GCS_WGS_84", 4326},
              {"GeographicTypeGeoKey", "GCS_NDG_Paris", 4902},
              {"GeographicTypeGeoKey", "GCSE_Krassowsky1940", 4024},
              {"GeographicTypeGeoKey", "GCSE_Sphere", 4035},
              {"GeogGeodeticDatumGeoKey", "Datum_Adindan", 6201},
              {"GeogGeodeticDatumGeoKey", "Datum_WGS84", 6326},
              {"GeogGeodeticDatumGeoKey", "Datum_Nord_de_Guerre", 6902},
              {"GeogGeodeticDatumGeoKey", "DatumE_Krassowsky1960", 6024},
              {"GeogGeodeticDatumGeoKey", "DatumE_Sphere", 6035},
              {"GeogEllipsoidGeoKey", "Ellipse_Airy_1830", 7001},
              {"GeogEllipsoidGeoKey", "Ellipse_WGS_84", 7030},
              {"GeogEllipsoidGeoKey", "Ellipse_Sphere", 7035},
              {"GeogLinearUnitsGeoKey", "Linear_Meter", 9001},
              {"GeogLinearUnitsGeoKey", "Linear_Foot_US_Survey", 9003},
              {"GeogLinearUnitsGeoKey", "Linear_Mile_International_Nautical", 9015},
              {"GeogAngularUnitsGeoKey", "Angular_Radian", 9101},
              {"GeogAngularUnitsGeoKey", "Angular_Degree", 9102},
              {"GeogAngularUnitsGeoKey", "Angular_DMS_Hemisphere", 9108}};
  for (const auto& r : rows) {
    EXPECT_EQ(r.name, GeoKeyFromNumberToString(r.key, r.value)) << r.key << " " << r.value;
    EXPECT_EQ(r.value, GeoKeyFromStringToNumber(r.key, r.name)) << r.key << " " << r.name;
  }
}

TEST(TiffCodeMaps, MissesGiveEmptyTextOrZero) {
  EXPECT_EQ("", GeoKeyFromNumberToString("GTModelTypeGeoKey", 0));
  EXPECT_EQ("", GeoKeyFromNumberToString("GeographicTypeGeoKey", 32767));
  EXPECT_EQ("", GeoKeyFromNumberToString("ProjectedCSTypeGeoKey", 32633));
  // Codes that later revisions of the lists added are not GeoTIFF 1.0 codes.
  EXPECT_EQ("", GeoKeyFromNumberToString("GeographicTypeGeoKey", 4317));
  EXPECT_EQ("", GeoKeyFromNumberToString("GeogGeodeticDatumGeoKey", 6317));
  EXPECT_EQ(0, GeoKeyFromStringToNumber("GeographicTypeGeoKey", "gcs_wgs_84"));
  EXPECT_EQ(0, GeoKeyFromStringToNumber("NoSuchGeoKey", "RasterPixelIsPoint"));
  EXPECT_EQ(0, GeoKeyFromStringToNumber("GTRasterTypeGeoKey", ""));
  EXPECT_EQ(0, GeoKeyFromStringToNumber("ProjectedCSTypeGeoKey", "GCS_WGS_84"));
}

TEST(TiffCodeMaps, EmptyKeyNameIsABugReport) {
  EXPECT_REPORT_COND((void)GeoKeyFromNumberToString("", 1), "'what' is empty string", "what.empty()");
  EXPECT_REPORT_COND((void)GeoKeyFromStringToNumber("", "ModelTypeProjected"), "'what' is empty string", "what.empty()");
}

TEST(TiffKeyTable, RowsAndRange) {
  ASSERT_EQ(45u, TqGeoTIFF_GetFieldsCount());
  const struct {
    uint64_t index;
    uint32_t key;
    const char* name;
    uint64_t kind;
  } rows[] = {{0, 1024, "GTModelTypeGeoKey", 110},        {2, 1026, "GTCitationGeoKey", 1000},
              {5, 2054, "GeogAngularUnitsGeoKey", 110},   {9, 2057, "GeogSemiMajorAxisGeoKey", 140},
              {17, 3072, "ProjectedCSTypeGeoKey", 110},   {18, 3073, "PCSCitationGeoKey", 1000},
              {23, 3078, "ProjStdParallelGeoKey", 140},   {27, 3082, "ProjFalseEastingGeoKey", 140},
              {37, 3092, "ProjScaleAtOriginGeoKey", 140}, {44, 4099, "VerticalUnitsGeoKey", 110}};
  for (const auto& r : rows) {
    EXPECT_EQ(r.key, TqGeoTIFF_GetFieldTagAt(r.index));
    EXPECT_EQ(r.name, TqGeoTIFF_GetFieldNameAt(r.index));
    EXPECT_EQ(r.kind, TqGeoTIFF_GetFieldTypeAt(r.index));
  }
  std::set<std::string> names;
  for (uint64_t i = 0; i < 45; ++i) {
    names.insert(TqGeoTIFF_GetFieldNameAt(i));
    EXPECT_FALSE(TqGeoTIFF_SetterHandlerForFieldAt(i));
  }
  EXPECT_EQ(45u, names.size());
  const char* kCond = "szIndex >= TqGeoTIFF_GetFieldsCount()";
  EXPECT_REPORT_COND((void)TqGeoTIFF_GetFieldTagAt(45), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqGeoTIFF_GetFieldNameAt(45), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqGeoTIFF_GetFieldTypeAt(45), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqGeoTIFF_SetterHandlerForFieldAt(45), "Out of range", kCond);
}

TEST(TiffTagTable, RowsKindsAndRange) {
  ASSERT_EQ(222u, TqTIFF_SupportedFieldsCount());
  const struct {
    const char* name;
    uint32_t tag;
    uint64_t kind;
  } rows[] = {{"TIFFTAG_SUBFILETYPE", 254, 110},   {"TIFFTAG_IMAGEWIDTH", 256, 120},
              {"TIFFTAG_IMAGELENGTH", 257, 120},   {"TIFFTAG_BITSPERSAMPLE", 258, 110},
              {"TIFFTAG_SOFTWARE", 305, 1000},     {"TIFFTAG_STRIPOFFSETS", 273, 1210},
              {"TIFFTAG_TILEBYTECOUNTS", 325, 1210}, {"TIFFTAG_FREEOFFSETS", 288, 0},
              {"TIFFTAG_TRANSFERFUNCTION", 301, 1100}, {"TIFFTAG_GROUP3OPTIONS", 292, 110},
              {"TIFFTAG_T4OPTIONS", 292, 110},     {"TIFFTAG_T6OPTIONS", 293, 110},
              {"TIFFTAG_FAXMODE", 65536, 110},     {"TIFFTAG_PERSAMPLE", 65563, 110},
              {"TIFFTAG_GEOTIEPOINTS", 33922, 2000}, {"TIFFTAG_GEOPIXELSCALE", 33550, 2000},
              {"TIFFTAG_INTERGRAPH_MATRIX", 33920, 2000}, {"TIFFTAG_GEOTRANSMATRIX", 34264, 2000},
              {"TIFFTAG_GEOASCIIPARAMS", 34737, 1000}, {"TIFFTAG_COPYRIGHT", 33432, 1000}};
  std::set<std::string> names;
  for (uint64_t i = 0; i < 222; ++i) names.insert(TqTIFF_NameForFieldAt(i));
  EXPECT_EQ(222u, names.size());
  for (const auto& r : rows) {
    uint64_t i = 0;
    while (i < 222 && TqTIFF_NameForFieldAt(i) != r.name) ++i;
    ASSERT_LT(i, 222u) << r.name;
    EXPECT_EQ(r.tag, TqTIFF_TagForFieldAt(i)) << r.name;
    EXPECT_EQ(r.kind, TqTIFF_DataTypeForFieldAt(i)) << r.name;
    EXPECT_FALSE(TqTIFF_SetterHandlerForFieldAt(i));
  }
  EXPECT_EQ("TIFFTAG_SUBFILETYPE", TqTIFF_NameForFieldAt(0));
  EXPECT_EQ("TIFFTAG_GEOASCIIPARAMS", TqTIFF_NameForFieldAt(221));
  const char* kCond = "szIndex >= TqTIFF_SupportedFieldsCount()";
  EXPECT_REPORT_COND((void)TqTIFF_NameForFieldAt(222), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqTIFF_TagForFieldAt(222), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqTIFF_DataTypeForFieldAt(222), "Out of range", kCond);
  EXPECT_REPORT_COND((void)TqTIFF_SetterHandlerForFieldAt(222), "Out of range", kCond);
}

}  // namespace
