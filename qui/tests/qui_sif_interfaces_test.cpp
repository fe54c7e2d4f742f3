// The feature interfaces' names and defaults.
#include <set>

#include "core_property_io.h"
#include "qui_feature_support.h"

namespace {

using namespace quitest;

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

}  // namespace
