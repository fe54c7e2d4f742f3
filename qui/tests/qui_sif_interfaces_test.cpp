// The feature interfaces' names and defaults, and the raw-data type tags.
#include <set>

#include "qui_feature_support.h"
#include "core_property_io.h"
#include "qui_session_item_raw_data_reader.h"

namespace {

using namespace quitest;
using tqqui::CSessionItemRawDataReader;

TEST(SifInterfaces, TypeNamesAreTheQualifiedClassNamesAndDistinct) {
#define TQQUI_TEST_SIF_NAME(Name) {tqqui::Name::Type, "tqqui::" #Name},
  const std::vector<std::pair<QString, QString>> names = {
      TQQUI_TEST_SIF_NAME(CSIFCoordinateConverter) TQQUI_TEST_SIF_NAME(CSIFCustomPlot)
      TQQUI_TEST_SIF_NAME(CSIFIncidenceAngle) TQQUI_TEST_SIF_NAME(CSIFDataSetVisualizer)
      TQQUI_TEST_SIF_NAME(CSIFExportCSV) TQQUI_TEST_SIF_NAME(CSIFExportHDF5) TQQUI_TEST_SIF_NAME(CSIFExportJPEG)
      TQQUI_TEST_SIF_NAME(CSIFExportKML) TQQUI_TEST_SIF_NAME(CSIFExportPDF) TQQUI_TEST_SIF_NAME(CSIFExportPNG)
      TQQUI_TEST_SIF_NAME(CSIFExportTIFF) TQQUI_TEST_SIF_NAME(CSIFExportTXT) TQQUI_TEST_SIF_NAME(CSIFExportScript)
      TQQUI_TEST_SIF_NAME(CSIFExportXLS) TQQUI_TEST_SIF_NAME(CSIFImagePlotter)
      TQQUI_TEST_SIF_NAME(CSIFImagePreviewer) TQQUI_TEST_SIF_NAME(CSIFImageVisualizer)
      TQQUI_TEST_SIF_NAME(CSIFRawDataViewer) TQQUI_TEST_SIF_NAME(CSIFRawDataViewerPlot)
      TQQUI_TEST_SIF_NAME(CSIFRawDataViewerTable) TQQUI_TEST_SIF_NAME(CSIFRawDataViewerText)
      TQQUI_TEST_SIF_NAME(CSIFRawDataGetter) TQQUI_TEST_SIF_NAME(CSIFSiDuplicator)
      TQQUI_TEST_SIF_NAME(CSIFTensorSplitter)};
#undef TQQUI_TEST_SIF_NAME
  std::set<QString> distinct;
  for (const auto& [type, expected] : names) {
    EXPECT_EQ(expected, type);
    distinct.insert(type);
  }
  EXPECT_EQ(24u, distinct.size());
}

TEST(SifInterfaces, InstancesAnswerTheirType) {
  tqcore::CProperties props;
  ASSERT_FALSE(tqcore::PSet<std::string>(props, "precision", "3").isError());
  CFakeCSV csv;
  EXPECT_EQ("tqqui::CSIFExportCSV", csv.type());
  std::unique_ptr<tqqui::CSessionItemFeature> copy(csv.create(props));
  EXPECT_EQ("tqqui::CSIFExportCSV", copy->type());
  EXPECT_EQ("tqqui::CSIFCoordinateConverter", CBaseConverter().type());
}

TEST(SifInterfaces, BaseConversionsAreZeros) {
  CBaseConverter conv;
  for (int kind = 0; kind <= 13; ++kind)
    EXPECT_FALSE(conv.convTypeIsInstalled(static_cast<tqacc::CCoordConv::Type>(kind))) << kind;
  const tqqui::SIFVec2 v2{12.5, -3.0};
  const tqqui::SIFVec3 v3{45.0, 7.5, 120.0};
  const tqqui::SIFVec2 zero2{0.0, 0.0};
  const tqqui::SIFVec3 zero3{0.0, 0.0, 0.0};
  const auto same2 = [](const tqqui::SIFVec2& a, const tqqui::SIFVec2& b) { return a.x() == b.x() && a.y() == b.y(); };
  const auto same3 = [](const tqqui::SIFVec3& a, const tqqui::SIFVec3& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
  };
  EXPECT_TRUE(same2(zero2, conv.latlonh2rowcol(v3)));
  EXPECT_TRUE(same2(zero2, conv.cartesian2rowcol(v3)));
  EXPECT_TRUE(same2(zero2, conv.latlonh2utm(v3)));
  EXPECT_TRUE(same3(zero3, conv.rowcol2latlonh(v2)));
  EXPECT_TRUE(same3(zero3, conv.cartesian2latlonh(v3)));
  EXPECT_TRUE(same3(zero3, conv.latlonh2cartesian(v3)));
  EXPECT_TRUE(same3(zero3, conv.rowcol2cartesian(v2)));
  EXPECT_TRUE(same3(zero3, conv.utm2latlonh(v2, 32, true)));

  struct CAngle : CFeatureStub<tqqui::CSIFIncidenceAngle> {
    tqqui::CSessionItemFeature* create(const tqcore::CProperties&) override { return new CAngle; }
    tqcore::CExpected<bool> build(const tqqui::CSessionItemRef&, const tqcore::CProperties&) override { return true; }
  } angle;
  EXPECT_EQ(0.0, angle.incidenceAngle(v2));
  EXPECT_EQ("tqqui::CSIFIncidenceAngle", angle.type());
}

struct STagCase {
  const char* tag;
  const char* error;  // empty: parses
  uint64_t rank;
  uint64_t count;
  std::vector<uint64_t> dims;
};

TEST(RawDataTypeTag, Parsing) {
  const std::string tooMany = "65x1" + [] {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "x1";
    return s;
  }();
  const std::string sixtyFour = "64x1" + [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "x1";
    return s;
  }();
  const std::vector<STagCase> cases = {
      {"2x12x3x4", "", 2, 12, {3, 4}},
      {"0x1", "", 0, 1, {}},
      {"2x6x3", "", 2, 6, {3}},
      {"2x12xx4", "", 2, 12, {0, 4}},
      {"ax5x2", "", 0, 5, {2}},
      {"1x4x4x", "", 1, 4, {4, 0}},
      {sixtyFour.c_str(), "", 64, 1, std::vector<uint64_t>(64, 1)},
      {"3x0x1x1x1", "Invalid number of elements", 0, 0, {}},
      {"2", "Invalid number of elements", 0, 0, {}},
      {"2x", "Invalid number of elements", 0, 0, {}},
      {"2x-3x1", "Invalid number of elements", 0, 0, {}},
      {"", "Invalid tag string", 0, 0, {}},
      {tooMany.c_str(), "Too many dimensions", 0, 0, {}},
  };
  for (const STagCase& c : cases) {
    SCOPED_TRACE(c.tag);
    auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(QString(c.tag));
    if (*c.error != '\0') {
      ASSERT_TRUE(parsed.isError());
      EXPECT_EQ(std::string(c.error), parsed.error().messageOnly());
      continue;
    }
    ASSERT_FALSE(parsed.isError()) << parsed.error().message();
    const CSessionItemRawDataReader::NodeInfo& info = parsed.get();
    EXPECT_EQ(c.rank, info.rank);
    EXPECT_EQ(c.count, info.count);
    for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(c.dims[i], info.dims[i]) << i;
    for (size_t i = c.dims.size(); i < 64; ++i) EXPECT_EQ(0u, info.dims[i]) << i;
  }
}

TEST(RawDataTypeTag, AttributeInfoRoundTrips) {
  struct SCase {
    uint64_t rank;
    uint64_t count;
    std::vector<uint64_t> dims;
    const char* tag;
  };
  const std::vector<SCase> cases = {
      {2, 12, {3, 4}, "2x12x3x4"},
      {0, 1, {}, "0x1"},
      {1, 18446744073709551615ull, {18446744073709551615ull}, "1x18446744073709551615x18446744073709551615"},
      {3, 24, {2, 3, 4}, "3x24x2x3x4"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.tag);
    tqacc::CHDLoaderRef::AttributeInfo info;
    info.szRank = c.rank;
    info.szCount = c.count;
    info.szSizeInBytes = 8 * c.count;
    info.szItemSize = 8;
    for (size_t i = 0; i < c.dims.size(); ++i) info.szDims[i] = c.dims[i];
    // Extents past the rank are not written.
    info.szDims[c.dims.size()] = 99;
    const QString tag = CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(info);
    EXPECT_EQ(QString(c.tag), tag);
    auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(tag);
    ASSERT_FALSE(parsed.isError()) << parsed.error().message();
    EXPECT_EQ(c.rank, parsed.get().rank);
    EXPECT_EQ(c.count, parsed.get().count);
    for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(c.dims[i], parsed.get().dims[i]);
  }
  // Rank 64 writes all extents and reads back; the info has no room for more.
  tqacc::CHDLoaderRef::AttributeInfo wide;
  wide.szRank = 64;
  wide.szCount = 1;
  for (uint64_t& d : wide.szDims) d = 1;
  auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(wide));
  ASSERT_FALSE(parsed.isError());
  EXPECT_EQ(64u, parsed.get().rank);
  EXPECT_EQ(1u, parsed.get().dims[63]);
  // A rank past the info's 64 extents writes the 64 it holds, never more.
  wide.szRank = 70;
  EXPECT_EQ(66, CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(wide).split('x').size());
}

}  // namespace
